#pragma once

#include "Ask.h"
#include "Pacing.h"
#include "StoredValues.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <utility>
#include <vector>

// What the tables of the pacings' asks share: a row's replies and what the
// ask should come to.
namespace asktest {

using Fault = verification::AskFault;

// Blocks as they arrive, in ms after what asked for them.
using Blocks = std::vector<std::pair<qint64, QByteArray>>;
inline const Blocks kNoReply;
inline const std::vector<qint32> kNoValue;

// The adapter after an ask.
enum class Adapter {
    InStep,
    Behind,
    // It was asked to catch up, to tell whether a value without its line end
    // stands, and answered.
    CaughtUp,
};

struct Expected {
    Fault fault;
    std::vector<qint32> stored;
    // When the ask ended, in ms from the row's own start.
    qint64 endsMs;
    Adapter adapter;
};

// An ask's result and every value it stored on the way.
struct Asked {
    AskResult result;
    std::vector<qint32> values;
};

inline Asked ask(Pacing& pacing, qint32 address, bool again = false) {
    StoredValues values;
    const AskResult result = pacing.ask(address, again, values);
    return {result, values.values()};
}

// The ask came to what its row expects; `catchUps`: the catch-ups it sent.
inline void expectAsked(const Asked& asked, const Expected& expected, qint64 endedMs,
                        const Pacing& pacing, qsizetype catchUps) {
    EXPECT_EQ(asked.result.fault, expected.fault);
    EXPECT_EQ(asked.result.voidedBefore, 0);
    EXPECT_EQ(asked.values, expected.stored);
    EXPECT_EQ(endedMs, expected.endsMs);
    EXPECT_EQ(pacing.behind(), expected.adapter == Adapter::Behind);
    EXPECT_EQ(catchUps, expected.adapter == Adapter::CaughtUp ? 1 : 0);
}

} // namespace asktest
