#include "ValueReply.h"

#include "TryParseInteger.h"

namespace {
// Longer than any number the instrument can send, sign and prefix included.
constexpr qsizetype kMaxReplyLength = 64;
} // namespace

std::optional<qint32> valueOfReply(const QByteArray& reply) {
    if (reply.size() > kMaxReplyLength)
        return std::nullopt;
    return TryParseInteger(reply);
}
