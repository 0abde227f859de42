#pragma once

#include "TextStreams.h"

namespace console {

// The process's own standard output and standard error, unbuffered so that a
// progress line shows at once.
class StdioStreams : public TextStreams {
public:
    StdioStreams();

    void writeOut(const QByteArray& bytes) override;
    void writeErr(const QByteArray& bytes) override;
    bool errIsTerminal() const override { return m_errIsTerminal; }

private:
    bool m_errIsTerminal = false;
};

} // namespace console
