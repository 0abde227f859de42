#pragma once

#include "TextStreams.h"

#include <QByteArray>
#include <QStringList>

namespace consoletest {

// Standard output and standard error as a test reads them.
class RecordingStreams : public console::TextStreams {
public:
    explicit RecordingStreams(bool terminal = false)
        : m_terminal(terminal) {}

    void writeOut(const QByteArray& bytes) override { m_out += bytes; }
    void writeErr(const QByteArray& bytes) override { m_err += bytes; }
    bool errIsTerminal() const override { return m_terminal; }

    const QByteArray& out() const { return m_out; }
    const QByteArray& err() const { return m_err; }
    // The text split at line ends, without an empty last entry.
    QStringList outLines() const { return lines(m_out); }
    QStringList errLines() const { return lines(m_err); }

private:
    static QStringList lines(const QByteArray& bytes);

    bool m_terminal;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace consoletest
