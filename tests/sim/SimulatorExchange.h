#pragma once

// A table-driven exchange with the simulated adapter: steps in at given
// milliseconds, the bytes that fall due and when. Each test file instantiates
// SimulatorExchange with its own table of cases.

#include "Ar488Simulator.h"

#include "ByteArrayPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Bytes 0..3 and the last byte are read by the cases; the rest is 42.
QByteArray testImage();

struct Step {
    enum Kind { Send, Open, Close, Flood };
    qint64 atMs = 0;
    Kind kind = Send;
    QByteArray bytes;
};

Step send(qint64 atMs, QByteArray bytes);
Step openAt(qint64 atMs);
Step closeAt(qint64 atMs);

struct Output {
    qint64 atMs = 0;
    QByteArray bytes;
    bool operator==(const Output& other) const {
        return atMs == other.atMs && bytes == other.bytes;
    }
};

void PrintTo(const Output& output, std::ostream* os);

// Runs the steps millisecond by millisecond up to `untilMs` and records what
// falls due when. Output must fall due exactly when nextDueMs() said it
// would, and nothing may be left due afterwards.
std::vector<Output> run(sim::Ar488Simulator& simulator, const std::vector<Step>& steps,
                        qint64 untilMs);

// EEPROM reads of 0xF000 + each offset, 250 ms apart from `startMs` on, with
// "++read " 50 ms after each "PE", as the program paces them.
std::vector<Step> pacedReads(const std::vector<int>& offsets, qint64 startMs = 0);

// pacedReads() of the first four addresses.
std::vector<Step> fourReads();

struct ExchangeCase {
    const char* name;
    // Changes to the default configuration with testImage().
    std::function<void(sim::SimConfig&)> configure;
    std::vector<Step> steps;
    std::vector<Output> expected;
    qint64 untilMs = 2000;
};

void PrintTo(const ExchangeCase& exchange, std::ostream* os);

class SimulatorExchange : public testing::TestWithParam<ExchangeCase> {};

inline const auto noChange = std::function<void(sim::SimConfig&)>();

inline std::string exchangeName(const testing::TestParamInfo<ExchangeCase>& test) {
    return test.param.name;
}
