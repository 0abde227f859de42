#pragma once

#include "ByteChannel.h"

#include <QSerialPort>

// The serial line of the real program: a QSerialPort on the GUI thread.
class QtSerialChannel : public ByteChannel {
public:
    QtSerialChannel();
    ~QtSerialChannel() override;

    bool open(const QString& path) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes, std::chrono::milliseconds stall) override;
    QByteArray readAvailable(qint64 maxBytes) override;
    // The system's reason; for a port that is busy, forbidden to this user or
    // missing, followed by what the user can do about it.
    QString lastOpenError() const override { return m_lastOpenError; }
    bool lastOpenFoundNoDevice() const override { return m_lastOpenFoundNoDevice; }
    void setOnBytesArrived(std::function<void()> onArrival) override {
        m_onArrival = std::move(onArrival);
    }

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    // Stays true after the device vanished, until close(): the link then sees
    // only silence, and its Close still works.
    bool m_open = false;
    // Tells a deferred close of a vanished device which opening it belongs to.
    quint64 m_openCount = 0;
    QString m_lastOpenError;
    bool m_lastOpenFoundNoDevice = false;
    std::function<void()> m_onArrival;
};
