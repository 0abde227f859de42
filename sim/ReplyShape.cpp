#include "ReplyShape.h"

namespace sim {

namespace {

// The program sends "++read " 50 ms into its 250 ms pass and the reply comes a
// few milliseconds later, so about 195 ms of the pass are left: a line end
// this late still falls inside it...
constexpr std::chrono::milliseconds kLateLineEnd{120};
// ...and one this late falls into the next pass, after that pass's "++read ".
constexpr std::chrono::milliseconds kNextPassLineEnd{260};

const QByteArray kLineEnd = "\r\n";

} // namespace

std::vector<ReplyPart> shapeReply(ReplyShape shape, const QByteArray& value,
                                  const QByteArray& stale, std::chrono::milliseconds splitGap) {
    const QByteArray nul(1, '\0');
    switch (shape) {
    case ReplyShape::Plain:
        break;
    case ReplyShape::NoLineEnd:
        return {{{}, value}};
    case ReplyShape::LineEndFirst:
        return {{{}, kLineEnd + value}};
    case ReplyShape::LateLineEnd:
        return {{{}, value}, {kLateLineEnd, kLineEnd}};
    case ReplyShape::NextPassLineEnd:
        return {{{}, value}, {kNextPassLineEnd, kLineEnd}};
    case ReplyShape::NulBeforeLineEnd:
        return {{{}, value + nul + kLineEnd}};
    case ReplyShape::NulAfterLineEnd:
        return {{{}, value + kLineEnd + nul}};
    case ReplyShape::LfOnly:
        return {{{}, value + "\n"}};
    case ReplyShape::CrOnly:
        return {{{}, value + "\r"}};
    case ReplyShape::TwoReplies:
        return {{{}, stale + kLineEnd + value + kLineEnd}};
    case ReplyShape::Split: {
        // Cut inside the digits, so each block holds part of the number.
        const qsizetype cut = (value.size() + 1) / 2;
        return {{{}, value.left(cut)}, {splitGap, value.mid(cut) + kLineEnd}};
    }
    }
    return {{{}, value + kLineEnd}};
}

} // namespace sim
