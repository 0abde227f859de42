#pragma once

#include "LinkRig.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace linktest {

// An adapter that answers nothing by itself: the test scripts every reply.
inline sim::SimConfig scriptedAdapter() {
    sim::SimConfig config;
    config.silent = true;
    return config;
}

inline const QString kSearchTimeOut =
    QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again.");

inline const QByteArray kAdapterAnswer = "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n";

// The writes whose bytes are exactly `bytes`, in order.
inline QList<SimulatedChannel::Write> writesOf(const SimulatedChannel& channel,
                                               const QByteArray& bytes) {
    QList<SimulatedChannel::Write> found;
    for (const auto& write : channel.writes()) {
        if (write.bytes == bytes)
            found.append(write);
    }
    return found;
}

// Every byte written to the adapter, from write number `firstWrite` on.
inline QByteArray wireFrom(const SimulatedChannel& channel, qsizetype firstWrite = 0) {
    QByteArray wire;
    for (const auto& write : channel.writes().mid(firstWrite))
        wire += write.bytes;
    return wire;
}

// Answers every `command` written from now on with `answer`, `delayMs` later.
inline void answerEach(LinkRig& rig, const QByteArray& command, qint64 delayMs,
                       const QByteArray& answer, qsizetype seen = 0) {
    rig.scheduler.after(1, [&rig, command, delayMs, answer, seen] {
        const qsizetype now = writesOf(rig.channel, command).size();
        if (now > seen)
            rig.channel.injectAt(rig.scheduler.now() + delayMs, answer);
        answerEach(rig, command, delayMs, answer, now);
    });
}

// Runs `action` `offset` ms after the write number `nth` (from 0) of those
// that start with `prefix`, once it has gone out.
inline void afterWrite(LinkRig& rig, const QByteArray& prefix, int nth, qint64 offset,
                       std::function<void()> action) {
    rig.scheduler.after(1, [&rig, prefix, nth, offset, action] {
        int seen = 0;
        for (const auto& write : rig.channel.writes()) {
            if (!write.bytes.startsWith(prefix))
                continue;
            if (seen++ == nth) {
                rig.scheduler.at(std::max(rig.scheduler.now(), write.time + offset), action);
                return;
            }
        }
        afterWrite(rig, prefix, nth, offset, action);
    });
}

// A scripted rig brought to AdapterReady: the answer arrives 5 ms after "++ver".
inline void scriptedToAdapterReady(LinkRig& rig) {
    rig.channel.injectAt(rig.scheduler.now() + 25, kAdapterAnswer);
    rig.click(LinkButton::Open);
    rig.scheduler.runUntil(
        [&] { return rig.link.variables().linkState == LinkState::AdapterReady; }, 1000);
}

// A scripted rig brought on to InstrumentReady: address 6, firmware 213.
inline void scriptedToInstrumentReady(LinkRig& rig) {
    scriptedToAdapterReady(rig);
    rig.channel.injectAt(rig.scheduler.now() + 1, "6\r\n");
    rig.scheduler.runFor(150);
    rig.channel.injectAt(rig.scheduler.now() + 70, "213\r\n");
    rig.click(LinkButton::Is2955);
    rig.scheduler.runFor(150);
}

// A scripted rig in AdapterReady with a search under way.
class SearchUnderWay : public ::testing::Test {
protected:
    SearchUnderWay() {
        linktest::scriptedToAdapterReady(rig);
        rig.click(LinkButton::SearchGpib);
        logBefore = rig.view.logLines().size();
        writesBefore = rig.channel.writes().size();
    }
    // The reply arrives as one block at the next poll.
    void reply(const QByteArray& bytes) {
        rig.channel.injectAt(rig.scheduler.now() + 1, bytes);
        rig.scheduler.runFor(150);
    }
    QStringList newLog() const { return rig.view.logLines().mid(logBefore); }
    QByteArray newWire() const { return wireFrom(rig.channel, writesBefore); }

    LinkRig rig{scriptedAdapter()};
    qsizetype logBefore = 0;
    qsizetype writesBefore = 0;
};

// Open, search (or the address typed), identify, then the quick read; the
// simulated time the read took.
inline qint64 quickReadThroughTheWindowsSteps(LinkRig& rig) {
    EXPECT_TRUE(rig.openToAdapterReady());
    if (!rig.searchUntilOver())
        rig.typeDevices(QString::number(rig.adapter.config().gpibAddress));
    EXPECT_TRUE(rig.identify());
    rig.view.chooseQuickRead(true);
    rig.scheduler.runFor(300);
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    return rig.scheduler.now() - clicked;
}

// Open, search, identify, then the paced read; the simulated time from the
// click to the read's end.
inline qint64 pacedReadThroughTheWindowsSteps(LinkRig& rig) {
    EXPECT_TRUE(rig.openToAdapterReady());
    EXPECT_TRUE(rig.searchUntilAddressed());
    EXPECT_TRUE(rig.identify());
    rig.scheduler.runFor(300);
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    EXPECT_TRUE(rig.scheduler.runUntil(
        [&rig] { return rig.link.variables().linkState == LinkState::Idle; }, 1'000'000));
    return rig.scheduler.now() - clicked;
}

} // namespace linktest
