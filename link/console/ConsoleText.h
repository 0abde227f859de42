#pragma once

#include "TextStreams.h"

#include <QString>

namespace console {

// What the console says, line by line. Results (differences, files saved) go
// to standard output; notes, failures and progress to standard error. On a
// terminal the progress is one line redrawn in place, which the next note or
// result ends first; elsewhere every progress line stands on its own.
class ConsoleText {
public:
    explicit ConsoleText(TextStreams& streams)
        : m_streams(streams) {}

    void result(const QString& line);
    // A text with line breaks (CR LF, CR or LF) prints as several lines.
    void note(const QString& text);
    void progress(const QString& line);
    bool redrawsProgress() const { return m_streams.errIsTerminal(); }

private:
    void endProgressLine();

    TextStreams& m_streams;
    bool m_progressShown = false;
};

} // namespace console
