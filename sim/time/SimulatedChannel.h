#pragma once

#include "ByteChannel.h"
#include "SimScheduler.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace sim {
class Ar488Simulator;
}

// The serial line to the simulated adapter, on simulated time. Every write is
// kept with its time, so tests can check the bytes on the wire in order.
class SimulatedChannel : public ByteChannel {
public:
    struct Write {
        qint64 time;
        QByteArray bytes;
    };

    SimulatedChannel(SimScheduler& scheduler, sim::Ar488Simulator& adapter, QString devicePath)
        : m_scheduler(scheduler)
        , m_adapter(adapter)
        , m_devicePath(std::move(devicePath)) {}

    bool open(const QString& path) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes, std::chrono::milliseconds stall) override;
    QByteArray readAvailable(qint64 maxBytes) override;
    QString lastOpenError() const override { return m_lastOpenError; }
    bool lastOpenFoundNoDevice() const override { return !m_lastOpenError.isEmpty(); }
    void setOnBytesArrived(std::function<void()> onArrival) override;

    // The adapter disappears, as when its cable is pulled: bytes not yet read
    // are lost, nothing more arrives, writes fail, and the channel stays open
    // until closed, as the real one does. The device cannot be opened again.
    void vanish();

    // Bytes that arrive on the line at `time` besides the adapter's answers,
    // for replies no well-behaved adapter would give.
    void injectAt(qint64 time, const QByteArray& bytes);

    const QList<Write>& writes() const { return m_writes; }
    // Everything written, in order, as one byte string.
    QByteArray wire() const;
    QString lastOpenedPath() const { return m_lastOpenedPath; }
    QList<QString> openAttempts() const { return m_openAttempts; }

private:
    // Moves everything due by now into what is waiting to be read.
    void takeDue();
    // While someone wants to know, an event when the next bytes are due.
    void watchForArrival();

    SimScheduler& m_scheduler;
    sim::Ar488Simulator& m_adapter;
    QString m_devicePath;
    QString m_lastOpenedPath;
    QString m_lastOpenError;
    QList<QString> m_openAttempts;
    bool m_open = false;
    bool m_vanished = false;
    QByteArray m_received;
    QList<Write> m_injected;
    QList<Write> m_writes;
    std::function<void()> m_onArrival;
    std::optional<SimScheduler::EventId> m_arrivalEvent;
};
