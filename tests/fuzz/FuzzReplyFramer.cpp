// Feeds arbitrary bytes to the reply framer cut at arbitrary places, and checks
// the replies against a plain model of the line format fed in one piece; any
// difference aborts.

#include "ReplyFramer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Written from the format, not from the framer: a line ends at CR, LF, CR LF
// or LF CR; a NUL ends its text when only NULs follow, else the line is noise; a
// line longer than the limit is noise.
std::vector<std::string> referenceReplies(const std::string& stream) {
    std::vector<std::string> replies;
    std::string line;
    std::size_t i = 0;
    while (i < stream.size()) {
        const char c = stream[i++];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        const char pair = c == '\r' ? '\n' : '\r';
        if (i < stream.size() && stream[i] == pair)
            ++i;
        const std::size_t nul = line.find('\0');
        const bool padded =
            nul == std::string::npos || line.find_first_not_of('\0', nul) == std::string::npos;
        if (line.size() <= static_cast<std::size_t>(ReplyFramer::kMaxLineLength) && padded)
            replies.push_back(line.substr(0, nul));
        line.clear();
    }
    return replies;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte sets the sizes of the pieces the stream arrives in.
    const std::size_t seed = data[0];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    ReplyFramer framer;
    std::vector<std::string> replies;
    std::size_t at = 0;
    std::size_t piece = 0;
    while (at < stream.size()) {
        const std::size_t length = 1 + (seed * 31 + piece * 17) % 23;
        const QByteArray bytes = QByteArray::fromStdString(stream.substr(at, length));
        for (const QByteArray& reply : framer.take(bytes))
            replies.push_back(reply.toStdString());
        at += length;
        ++piece;
    }
    check(replies == referenceReplies(stream));
    for (const std::string& reply : replies) {
        check(reply.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        check(reply.size() <= static_cast<std::size_t>(ReplyFramer::kMaxLineLength));
    }
    // What is left without its line end is one more reply, or nothing for noise.
    const bool underWay = framer.lineUnderWay();
    const std::optional<QByteArray> last = framer.endLine();
    check(underWay || !last);
    check(!framer.lineUnderWay());
    return 0;
}
