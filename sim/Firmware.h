#pragma once

#include "Instrument.h"
#include "SimCounters.h"

#include <QByteArray>

#include <optional>

namespace sim {

// The adapter's serial side, as its firmware uses it: where answers go, and
// what has been counted.
class SerialSide {
public:
    // Counts one complete command line; false when the adapter acts on none
    // any more (silent, stopped or vanished).
    virtual bool acceptCommand() = 0;
    // `text` and CR LF, due at `dueMs`.
    virtual void answer(const QByteArray& text, qint64 dueMs) = 0;
    // The answer to "++ver", as answer(): replies held for it go right behind.
    virtual void answerVersion(const QByteArray& text, qint64 dueMs) = 0;
    // `bytes` as they are, due at `dueMs`.
    virtual void send(const QByteArray& bytes, qint64 dueMs) = 0;
    // The instrument's reply, passed on by the adapter at `dueMs`.
    virtual void passOn(const InstrumentReply& reply, qint64 dueMs) = 0;
    virtual SimCounters& tally() = 0;

protected:
    ~SerialSide() = default;
};

// One firmware personality of the adapter: its commands and its settings.
// Times are milliseconds on the caller's scale, never earlier than the last.
class Firmware {
public:
    virtual ~Firmware() = default;

    virtual void receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) = 0;
    // Does what falls due up to `nowMs`: a firmware that was busy takes up
    // the commands it held meanwhile.
    virtual void advanceTo(qint64 nowMs, SerialSide& out) = 0;
    // When advanceTo() next has something to do; nothing when it has not.
    virtual std::optional<qint64> nextWakeMs() const = 0;
    virtual void portClosed(qint64 nowMs, SerialSide& out) = 0;
    // The board restarts: settings return to their defaults, input is lost.
    virtual void restart() = 0;
    // The address of the last valid "++addr"; forgotten in a restart.
    virtual std::optional<int> lastAddress() const = 0;
};

} // namespace sim
