#include "SimulatorProcess.h"

#include <chrono>

namespace consoletest {

namespace {

// ar488-sim prints its device as soon as the pseudo-terminal is made.
constexpr std::chrono::seconds kSimulatorStart{10};
// SIGTERM ends it at once.
constexpr std::chrono::seconds kSimulatorEnd{10};

int milliseconds(std::chrono::seconds patience) {
    return static_cast<int>(std::chrono::milliseconds(patience).count());
}

} // namespace

SimulatorProcess::SimulatorProcess(const QStringList& arguments) {
    m_process.start(QStringLiteral(AR488_SIM_PATH), arguments);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(milliseconds(kSimulatorStart))) {
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess() {
    m_process.terminate();
    m_process.waitForFinished(milliseconds(kSimulatorEnd));
}

} // namespace consoletest
