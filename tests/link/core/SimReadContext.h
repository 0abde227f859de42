#pragma once

#include "Ar488Simulator.h"
#include "CommPortDriver.h"
#include "IntervalTimer.h"
#include "LinkTestSupport.h"
#include "ReadContext.h"
#include "ReadEventLog.h"
#include "ReplyLine.h"
#include "SimPlatform.h"
#include "SimScheduler.h"
#include "SimulatedChannel.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// What a read needs of its link, on simulated time and without the link:
// what the read sends goes out on a simulated line and is kept with its time;
// nothing answers by itself, the test scripts what arrives and when. What
// arrives reaches the read as the link hands it over: through the port
// driver and its 50 ms poll (or as it arrives, while the read asks for
// that), cut by one ReplyLine, to whoever listens at the moment.
class SimReadContext : public ReadContext {
public:
    // A write as a test compares it: when it went out and its bytes.
    struct Sent {
        qint64 ms = 0;
        std::string bytes;

        bool operator==(const Sent& other) const { return ms == other.ms && bytes == other.bytes; }
    };

    // The stock firmware's answer to "++ver", as it sends it.
    static inline const QByteArray kVersionAnswer = linktest::kAdapterAnswer;

    SimReadContext();

    // Bytes that arrive on the line at `ms` of simulated time.
    void arriveAt(qint64 ms, const QByteArray& bytes);
    // Bytes that arrive `delayMs` after the next write holding `command`.
    void answerNext(const QByteArray& command, qint64 delayMs, const QByteArray& bytes);
    // Bytes that arrive `delayMs` after every write holding `command`, unless
    // an answerNext for that command is still waiting: it goes first.
    void answerEach(const QByteArray& command, qint64 delayMs, const QByteArray& bytes);
    // The adapter answers every catch-up query with its version, `delayMs` on.
    void adapterAnswersVersion(qint64 delayMs) { answerEach("++ver\r\n", delayMs, kVersionAnswer); }
    // The adapter as the link took it from its answer.
    void setDialect(const AdapterDialect& dialect) { m_dialect = dialect; }
    // The link stops reading (a close asked for, the port closed).
    void stopReading() { m_goesOn = false; }

    // The writes made at or after `fromMs`, their times counted from it.
    std::vector<Sent> sentFrom(qint64 fromMs) const;
    // The writes whose bytes hold `part`.
    qsizetype writesHolding(const QByteArray& part) const;
    // The replies that came while nobody listened, which the link keeps as
    // late values.
    const QList<QByteArray>& repliesToNobody() const { return m_repliesToNobody; }
    // What the view was told, in order.
    const std::vector<std::string>& told() const { return m_log.entries(); }
    const QList<int>& progress() const { return m_progress; }

    // ReadContext
    void send(const QByteArray& bytes) override;
    void pause(std::chrono::milliseconds ms) override;
    Runtime& runtime() override { return scheduler; }
    bool readGoesOn() const override { return m_goesOn; }
    const AdapterDialect& dialect() const override { return m_dialect; }
    ReplyHabits& replyHabits() override { return m_habits; }
    LinkEvents& events() override { return m_log; }
    void setProgress(int percent) override { m_progress.append(percent); }
    LinkVariables& linkVariables() override { return m_vars; }
    ReplyListener* listenWith(ReplyListener* listener) override;
    void forgetLine() override { m_line.forget(); }
    bool lineUnderWay() const override { return m_line.lineUnderWay(); }
    void takeQuietLine(std::chrono::milliseconds quiet) override;
    void deliverOnArrival(bool on) override { m_driver.deliverOnArrival(on); }

    SimScheduler scheduler;

private:
    struct Answer {
        QByteArray command;
        qint64 delayMs = 0;
        QByteArray bytes;
    };

    void hand(const QByteArray& reply, ReplyListener::Ending ending);

    sim::Ar488Simulator m_adapter;
    SimulatedChannel m_channel;
    SimPlatform m_platform{scheduler, m_channel};
    CommPortDriver m_driver;
    std::unique_ptr<IntervalTimer> m_pollTimer;
    AdapterDialect m_dialect;
    ReplyHabits m_habits;
    ReadEventLog m_log;
    LinkVariables m_vars;
    ReplyLine m_line;
    ReplyListener* m_listener = nullptr;
    QList<Answer> m_answersNext;
    QList<Answer> m_answersEach;
    QList<QByteArray> m_repliesToNobody;
    QList<int> m_progress;
    bool m_goesOn = true;
};

inline void PrintTo(const SimReadContext::Sent& sent, std::ostream* os) {
    *os << sent.ms << " ms: " << ::testing::PrintToString(sent.bytes);
}
