#pragma once

#include "ReplyListener.h"

// What the instrument's replies have shown of the bench over the session:
// whether its values come with their line ends. A value without one, on a
// bench whose values end in one, is a reply cut short, not a value.
class ReplyHabits {
public:
    void noteValue(ReplyListener::Ending ending) {
        m_endsLines = m_endsLines || ending == ReplyListener::Ending::LineEnd;
    }
    bool endsLines() const { return m_endsLines; }

private:
    bool m_endsLines = false;
};
