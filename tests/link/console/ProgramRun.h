#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <functional>

namespace consoletest {

// The real marconi-eeprom, started as a script starts it: no display, no Qt
// platform chosen, standard output and error taken apart.
class ProgramRun {
public:
    // A run that does not end within this failed; the longest expected is a
    // time-out of about 5.5 s.
    static constexpr std::chrono::seconds kPatience{30};

    // `variables` are set in the program's environment besides the usual.
    explicit ProgramRun(const QStringList& arguments,
                        const std::function<void()>& inChild = nullptr,
                        const QProcessEnvironment& variables = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    qint64 pid() const { return m_process.processId(); }
    // Waits for the end; the exit code, or -1 when it did not end normally
    // within `patience`.
    int exitCode(std::chrono::milliseconds patience = kPatience);
    QByteArray out() const { return m_out; }
    QByteArray err() const { return m_err; }
    QStringList errLines() const;

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace consoletest
