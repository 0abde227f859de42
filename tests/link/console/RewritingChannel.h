#pragma once

#include "SimulatedChannel.h"

#include <QHash>
#include <QPair>

namespace consoletest {

// The serial line to the simulated adapter with some of its answers changed:
// what another firmware, or an instrument that misreads or falls silent,
// would send. Each answer is taken for the last command written before it.
class RewritingChannel : public ByteChannel {
public:
    explicit RewritingChannel(SimulatedChannel& line)
        : m_line(line) {}

    // The answer to `command` (a line without its line end) becomes `answer`.
    void answerInstead(const QByteArray& command, const QByteArray& answer);
    // The value the `nth` read (from 1) of `address` gives becomes `value`.
    void misread(qint32 address, int nth, qint32 value);
    // Once `command` has been written, nothing more arrives.
    void silenceFrom(const QByteArray& command) { m_silencingCommand = command; }

    bool open(const QString& path) override { return m_line.open(path); }
    void close() override { m_line.close(); }
    bool isOpen() const override { return m_line.isOpen(); }
    bool write(const QByteArray& bytes, std::chrono::milliseconds stall) override;
    QByteArray readAvailable(qint64 maxBytes) override;
    QString lastOpenError() const override { return m_line.lastOpenError(); }
    bool lastOpenFoundNoDevice() const override { return m_line.lastOpenFoundNoDevice(); }
    void setOnBytesArrived(std::function<void()> onArrival) override {
        m_line.setOnBytesArrived(std::move(onArrival));
    }

private:
    SimulatedChannel& m_line;
    QHash<QByteArray, QByteArray> m_answers;
    QHash<QPair<qint32, int>, qint32> m_misreads;
    QHash<qint32, int> m_readsOf;
    QByteArray m_lastCommand;
    qint32 m_lastAddress = 0;
    QByteArray m_silencingCommand;
    bool m_silent = false;
};

} // namespace consoletest
