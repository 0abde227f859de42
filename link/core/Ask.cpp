/*
 * Tallies asks by why their value did not stand and words the tally for the user. count() raises
 * one counter per fault, text() prints the counters above zero, and ProofReport puts its differing
 * addresses in front of that text. A new fault needs its counter in count(), total() and text()
 * alike, or the printed sum and its parts disagree.
 */
#include "Ask.h"

#include <QStringList>

namespace verification {

void AskFaults::count(AskFault fault) {
    switch (fault) {
    case AskFault::None:
        return;
    case AskFault::NoReply:
        ++noReply;
        return;
    case AskFault::NotAValue:
        ++notAValue;
        return;
    case AskFault::NoLineEnd:
        ++noLineEnd;
        return;
    case AskFault::TwoLines:
        ++twoLines;
        return;
    case AskFault::OutOfStep:
        ++outOfStep;
        return;
    }
}

QString AskFaults::text() const {
    // Without this the sentence would end at its colon, with no parts after it.
    if (total() == 0)
        return QStringLiteral("every ask got its value");
    QStringList parts;
    const auto add = [&parts](int count, const char* what) {
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what)));
    };
    add(noReply, "without a reply in time");
    add(notAValue, "with a reply that is no value");
    add(noLineEnd, "with a value that never got its line end");
    add(twoLines, "with two replies");
    add(outOfStep, "among more replies than asks");
    // With noReply 1 and twoLines 2: "3 asks were asked again: 1 without a reply in time, 2 with
    // two replies".
    return QStringLiteral("%1 %2 asked again: %3")
        .arg(total())
        .arg(total() == 1 ? QStringLiteral("ask was") : QStringLiteral("asks were"))
        .arg(parts.join(QStringLiteral(", ")));
}

QString ProofReport::text() const {
    return QStringLiteral("%1 %2 between the first two reads; %3")
        .arg(differed)
        .arg(differed == 1 ? QStringLiteral("address differed")
                           : QStringLiteral("addresses differed"))
        .arg(faults.text());
}

} // namespace verification
