#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace consoletest {

// ar488-sim started as a person starts it, on a pseudo-terminal of its own;
// ended when this goes.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The device it plays on; empty when it printed none.
    const QString& device() const { return m_device; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    QString m_device;
};

} // namespace consoletest
