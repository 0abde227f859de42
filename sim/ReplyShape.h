#pragma once

#include <QByteArray>

#include <chrono>
#include <vector>

namespace sim {

// Odd but legal shapes of an EEPROM value reply, for watching the program cope.
enum class ReplyShape {
    Plain,            // "123\r\n"
    NoLineEnd,        // "123"
    LineEndFirst,     // "\r\n123"
    LateLineEnd,      // "123", its "\r\n" later but within the same pass
    NextPassLineEnd,  // "123", its "\r\n" only in the next pass
    NulBeforeLineEnd, // "123\0\r\n"
    NulAfterLineEnd,  // "123\r\n\0"
    LfOnly,           // "123\n"
    CrOnly,           // "123\r"
    TwoReplies,       // a stale reply and the right one in one block: "45\r\n123\r\n"
    Split,            // "12", then "3\r\n" in a later poll of the same pass
    TwoLinesCr,       // the value cut in two lines: "12\r3\r\n"
    TwoLinesLf,       // "12\n3\r\n"
    CutUntilVersion,  // "12", then "3\r\n" right behind the answer to the next "++ver"
};

// Bytes to send `after` the moment the reply would have gone.
struct ReplyPart {
    std::chrono::milliseconds after{0};
    QByteArray bytes;
    // Held, however long, until the adapter answers "++ver"; then sent right
    // behind that answer.
    bool afterNextVersion = false;
};

// `value` (the reply's text without its line end) in `shape`. `stale` is the
// earlier reply TwoReplies puts first; `splitGap` parts the halves of Split.
std::vector<ReplyPart> shapeReply(ReplyShape shape, const QByteArray& value,
                                  const QByteArray& stale, std::chrono::milliseconds splitGap);

} // namespace sim
