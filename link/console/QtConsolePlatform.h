#pragma once

#include "ConsolePlatform.h"
#include "QtRuntime.h"
#include "QtSerialChannel.h"

#include <QObject>

namespace console {

// The console's platform in the program: QSerialPort, QTimer and the event
// loop of a QCoreApplication. No widget, no display.
class QtConsolePlatform : public ConsolePlatform {
public:
    Runtime& runtime() override { return m_runtime; }
    ByteChannel& channel() override { return m_channel; }
    std::unique_ptr<IntervalTimer> makeTimer(std::chrono::milliseconds interval,
                                             std::function<void()> onTick) override;
    void post(std::function<void()> step) override;

private:
    QtRuntime m_runtime;
    QtSerialChannel m_channel;
    // Steps still queued when the platform goes are dropped with it.
    QObject m_steps;
};

} // namespace console
