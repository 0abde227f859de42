#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// The raw serial line underneath the port driver: QSerialPort in the program,
// the simulated adapter in tests.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    // Opens exclusively at 115200 8N1, no flow control, DTR and RTS not
    // asserted, both queues cleared. False leaves the channel closed.
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Returns once every byte is accepted by the driver, or when no byte could
    // be written for `stall`. Returns whether everything was written.
    virtual bool write(const QByteArray& bytes, std::chrono::milliseconds stall) = 0;
    // Everything received and not yet taken, at most `maxBytes`.
    virtual QByteArray readAvailable(qint64 maxBytes) = 0;
    // Why the last open() failed, in the system's words; empty when unknown.
    virtual QString lastOpenError() const { return {}; }
    // While set, called from the event loop whenever bytes have arrived, so
    // that they can be taken at once rather than at the next poll.
    virtual void setOnBytesArrived(std::function<void()> onArrival) = 0;
    // The last open() failed because no such device is there (unplugged, or
    // another name now): what to do about it is the face's to say.
    virtual bool lastOpenFoundNoDevice() const { return false; }
};
