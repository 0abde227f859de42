/*
 * Moves received bytes from the channel to one handler through poll(), which both the timer and,
 * when switched on, the channel's arrival callback call. The timer runs only between a successful
 * Connect and Disconnect. Without a handler or an open port, bytes are left in the channel.
 */
#include "CommPortDriver.h"

CommPortDriver::CommPortDriver(ByteChannel& channel, QString initialPortName)
    : m_channel(channel)
    , m_portName(std::move(initialPortName)) {}

void CommPortDriver::setPortName(const QString& name) {
    if (!Connected())
        m_portName = name;
}

bool CommPortDriver::Connect() {
    if (Connected())
        return true;
    if (!m_channel.open(m_portName))
        return false;
    if (m_pollTimer)
        m_pollTimer->start();
    return true;
}

void CommPortDriver::Disconnect() {
    if (m_pollTimer)
        m_pollTimer->stop();
    if (Connected())
        m_channel.close();
}

bool CommPortDriver::SendString(const QByteArray& text) {
    if (!Connected())
        return false;
    return m_channel.write(text, kWriteStall);
}

void CommPortDriver::deliverOnArrival(bool on) {
    m_deliverOnArrival = on;
    if (on)
        m_channel.setOnBytesArrived([this] { poll(); });
    else
        m_channel.setOnBytesArrived({});
}

void CommPortDriver::poll() {
    // A handler that pumps the event loop can bring a poll in here before it has returned.
    if (m_delivering || !Connected() || !m_onReceiveData)
        return;
    const QByteArray block = m_channel.readAvailable(kMaxBlockSize);
    if (block.isEmpty())
        return;
    m_delivering = true;
    m_onReceiveData(block.constData(), static_cast<quint32>(block.size()));
    m_delivering = false;
}
