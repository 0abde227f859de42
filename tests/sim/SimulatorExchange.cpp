/*
 * Drives an Ar488Simulator on a counted clock, without real waiting, and compares its output with
 * a table. For each millisecond run() feeds in the steps, then takes what is due and checks it
 * against nextDueMs(). The parameterised test builds the simulator from testImage() and the case's
 * changes, while send(), pacedReads() and their like build the steps.
 */
#include "SimulatorExchange.h"

QByteArray testImage() {
    QByteArray image(2048, char(42));
    image[0] = char(171);
    image[1] = char(0);
    image[2] = char(255);
    image[2047] = char(7);
    return image;
}

Step send(qint64 atMs, QByteArray bytes) {
    return {atMs, Step::Send, std::move(bytes)};
}

Step openAt(qint64 atMs) {
    return {atMs, Step::Open, {}};
}

Step closeAt(qint64 atMs) {
    return {atMs, Step::Close, {}};
}

void PrintTo(const Output& output, std::ostream* os) {
    *os << "at " << output.atMs << " ms: ";
    PrintTo(output.bytes, os);
}

std::vector<Output> run(sim::Ar488Simulator& simulator, const std::vector<Step>& steps,
                        qint64 untilMs) {
    // Only the stock firmware wakes to take up held commands, which may send nothing.
    const bool wakesMaySendNothing =
        simulator.config().adapterFirmware != sim::AdapterFirmware::Original;
    std::vector<Output> outputs;
    auto step = steps.begin();
    for (qint64 now = 0; now <= untilMs; ++now) {
        // Steps must be sorted by time: one whose time has passed is never reached, holds up those
        // behind it and fails the check after the loop. Steps of the same millisecond run in list
        // order.
        for (; step != steps.end() && step->atMs == now; ++step) {
            switch (step->kind) {
            case Step::Send:
                simulator.receive(step->bytes, now);
                break;
            case Step::Open:
                simulator.portOpened(now);
                break;
            case Step::Close:
                simulator.portClosed(now);
                break;
            case Step::Flood:
                simulator.flood(now);
                break;
            }
        }
        // Asked before takeDue(), because taking the output changes what is due next.
        const std::optional<qint64> nextDue = simulator.nextDueMs();
        const QByteArray due = simulator.takeDue(now);
        if (!due.isEmpty()) {
            EXPECT_EQ(nextDue, now) << "output came later than announced";
            outputs.push_back({now, due});
        } else if (nextDue && !wakesMaySendNothing) {
            EXPECT_GT(*nextDue, now) << "announced output did not come";
        }
        const std::optional<qint64> after = simulator.nextDueMs();
        EXPECT_TRUE(!after || *after > now) << "something is still due at " << now << " ms";
    }
    EXPECT_EQ(step, steps.end()) << "a step lies beyond the end of the run";
    return outputs;
}

std::vector<Step> pacedReads(const std::vector<int>& offsets, qint64 startMs) {
    std::vector<Step> steps;
    for (const int offset : offsets) {
        // With the default start, offset 2 gives "PE61442" at 500 ms and its "++read " at 550 ms.
        steps.push_back(send(startMs, "PE" + QByteArray::number(61440 + offset) + "\r\n"));
        steps.push_back(send(startMs + 50, "++read \r\n"));
        startMs += 250;
    }
    return steps;
}

std::vector<Step> fourReads() {
    return pacedReads({0, 1, 2, 3});
}

void PrintTo(const ExchangeCase& exchange, std::ostream* os) {
    *os << exchange.name;
}

TEST_P(SimulatorExchange, answersWithTheExactBytesAtTheExactTimes) {
    sim::SimConfig config;
    config.image = testImage();
    // noChange is an empty function, and calling it would throw std::bad_function_call.
    if (GetParam().configure)
        GetParam().configure(config);
    sim::Ar488Simulator simulator(config);
    EXPECT_EQ(run(simulator, GetParam().steps, GetParam().untilMs), GetParam().expected);
}
