#pragma once

#include "LinkPlatform.h"
#include "QtRuntime.h"
#include "QtSerialChannel.h"

#include <QObject>

// The link's platform in the program: QSerialPort, QTimer and the event loop
// of the Qt application, with or without a window. The paced wait runs on the
// event loop unless `runtime` names another, as the benchmark's does.
class QtLinkPlatform : public LinkPlatform {
public:
    explicit QtLinkPlatform(Runtime* runtime = nullptr)
        : m_chosenRuntime(runtime ? runtime : &m_runtime) {}

    Runtime& runtime() override { return *m_chosenRuntime; }
    ByteChannel& channel() override { return m_channel; }
    std::unique_ptr<IntervalTimer> makeTimer(std::chrono::milliseconds interval,
                                             std::function<void()> onTick) override;
    void post(std::function<void()> step) override;

private:
    QtRuntime m_runtime;
    Runtime* m_chosenRuntime;
    QtSerialChannel m_channel;
    // Steps still queued when the platform goes are dropped with it.
    QObject m_steps;
};
