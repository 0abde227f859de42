/*
 * Writes bytes to the process's standard output or standard error, flushing after each write, and
 * notes once, at construction, whether standard error is a terminal.
 */
#include "StdioStreams.h"

#include <cstdio>

#include <unistd.h>

namespace console {

namespace {

void writeAll(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

StdioStreams::StdioStreams()
    : m_errIsTerminal(::isatty(STDERR_FILENO) == 1) {}

void StdioStreams::writeOut(const QByteArray& bytes) {
    writeAll(stdout, bytes);
}

void StdioStreams::writeErr(const QByteArray& bytes) {
    writeAll(stderr, bytes);
}

} // namespace console
