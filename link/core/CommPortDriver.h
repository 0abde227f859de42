#pragma once

#include "ByteChannel.h"
#include "IntervalTimer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// The serial port component: a port name, open/close, writes, and received
// bytes handed to one handler in blocks, from a poll on the GUI thread.
class CommPortDriver {
public:
    using ReceiveHandler = std::function<void(const char* data, quint32 size)>;

    // The poll period sets how replies are cut into blocks: what arrives
    // between two polls comes as one block.
    static constexpr std::chrono::milliseconds kPollInterval{50};
    static constexpr qint64 kMaxBlockSize = 2048;
    // A write gives up when the driver takes no byte for this long.
    static constexpr std::chrono::milliseconds kWriteStall{500};

    CommPortDriver(ByteChannel& channel, QString initialPortName);

    // The poll timer calls poll() every kPollInterval; the driver starts it on
    // Connect and stops it on Disconnect.
    void attachPollTimer(IntervalTimer& pollTimer) { m_pollTimer = &pollTimer; }
    void setOnReceiveData(ReceiveHandler handler) { m_onReceiveData = std::move(handler); }

    // Ignored while the port is open.
    void setPortName(const QString& name);
    QString portName() const { return m_portName; }

    bool Connect();
    void Disconnect();
    bool Connected() const { return m_channel.isOpen(); }
    bool SendString(const QByteArray& text);
    QString lastConnectError() const { return m_channel.lastOpenError(); }
    bool lastConnectFoundNoDevice() const { return m_channel.lastOpenFoundNoDevice(); }

    // While on, bytes are handed to the handler as soon as they arrive, not
    // only at the polls: a read that only the replies pace needs them at once.
    void deliverOnArrival(bool on);
    bool deliversOnArrival() const { return m_deliverOnArrival; }

    // Hands everything waiting, at most kMaxBlockSize bytes, to the handler as
    // one block. Never re-enters the handler: a poll that falls due while it
    // runs is skipped and the bytes wait for the next one.
    void poll();

private:
    ByteChannel& m_channel;
    IntervalTimer* m_pollTimer = nullptr;
    ReceiveHandler m_onReceiveData;
    QString m_portName;
    bool m_delivering = false;
    bool m_deliverOnArrival = false;
};
