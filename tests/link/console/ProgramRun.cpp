/*
 * Runs the program as a child process and gathers what it prints. The constructor starts it,
 * exitCode() waits for the end and moves the output into m_out and m_err, and the destructor kills
 * a child that still runs. Before exitCode() is called, out(), err() and errLines() are empty.
 */
#include "ProgramRun.h"

namespace consoletest {

namespace {
constexpr int kPatienceMs = std::chrono::milliseconds(ProgramRun::kPatience).count();
} // namespace

ProgramRun::ProgramRun(const QStringList& arguments, const std::function<void()>& inChild,
                       const QProcessEnvironment& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Where a command needs a display, it fails here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    // Inserted after the removals, so a test can set one of the removed variables again.
    environment.insert(variables);
    m_process.setProcessEnvironment(environment);
    if (inChild)
        m_process.setChildProcessModifier(inChild);
    m_process.start(QStringLiteral(MARCONI_EEPROM_PATH), arguments);
    m_process.waitForStarted(kPatienceMs);
}

ProgramRun::~ProgramRun() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kPatienceMs);
    }
}

int ProgramRun::exitCode(std::chrono::milliseconds patience) {
    const bool ended = m_process.waitForFinished(static_cast<int>(patience.count()));
    // Output is collected even after a time-out, so a failed test can still show it.
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
    if (!ended || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QStringList ProgramRun::errLines() const {
    QStringList lines = QString::fromLocal8Bit(m_err).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace consoletest
