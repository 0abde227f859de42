#pragma once

#include <QByteArray>

namespace console {

// Where the console writes: standard output for results, standard error for
// everything a person watches (progress, what was found, failures).
class TextStreams {
public:
    virtual ~TextStreams() = default;
    virtual void writeOut(const QByteArray& bytes) = 0;
    virtual void writeErr(const QByteArray& bytes) = 0;
    // A terminal can redraw a line in place; a file or a pipe gets whole lines.
    virtual bool errIsTerminal() const = 0;
};

} // namespace console
