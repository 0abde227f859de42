#include "ReplyShape.h"

#include <utility>

namespace sim {

namespace {

// The program sends "++read " 50 ms into its 250 ms pass and the reply comes a
// few milliseconds later, so about 195 ms of the pass are left: a line end
// this late still falls inside it...
constexpr std::chrono::milliseconds kLateLineEnd{120};
// ...and one this late falls into the next pass, after that pass's "++read ".
constexpr std::chrono::milliseconds kNextPassLineEnd{260};

const QByteArray kLineEnd = "\r\n";

// Cut inside the digits, so each part holds part of the number.
std::pair<QByteArray, QByteArray> cutDigits(const QByteArray& value) {
    const qsizetype cut = (value.size() + 1) / 2;
    return {value.left(cut), value.mid(cut)};
}

// The value cut in two lines that are both numbers and differ, so a reader
// that takes either line alone, or both, can be caught. Where the cut leaves
// no second part or two equal ones (7, 55), the second line is 0 (1 after a
// first line of 0).
QByteArray twoLines(const QByteArray& value, const QByteArray& separator) {
    auto [first, second] = cutDigits(value);
    if (second.isEmpty() || second == first)
        second = first == "0" ? "1" : "0";
    return first + separator + second + kLineEnd;
}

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
        const auto [first, rest] = cutDigits(value);
        return {{{}, first}, {splitGap, rest + kLineEnd}};
    }
    case ReplyShape::TwoLinesCr:
        return {{{}, twoLines(value, "\r")}};
    case ReplyShape::TwoLinesLf:
        return {{{}, twoLines(value, "\n")}};
    case ReplyShape::CutUntilVersion: {
        const auto [first, rest] = cutDigits(value);
        return {{{}, first}, {{}, rest + kLineEnd, true}};
    }
    }
    return {{{}, value + kLineEnd}};
}

} // namespace sim
