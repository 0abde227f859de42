#include "ConsoleRead.h"

#include "EepromImage.h"
#include "Failure.h"
#include "MachineUsage.h"
#include "SimConfig.h"
#include "SimImage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The whole command: the handshake, search and identification take seconds,
// the read 2048 passes of a little over 250 ms.
constexpr std::chrono::minutes kCommandLimit{15};
// The program's progress lines (standard error, not a terminal) at the first
// pass and after the last value.
const QByteArray kFirstPass = "Reading: 0 %";
const QByteArray kLastValue = "Reading: 100 %";

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The numbers after `name` in the lines of a /proc status file; 0 when missing.
qint64 statusNumber(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).simplified().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray procFile(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child's usage so far, from /proc while it runs; its one thread is the
// main thread.
ProcessUsage runningUsage(pid_t pid) {
    // "pid (name) state ..." : utime and stime are the 14th and 15th fields.
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    const QByteArray status = procFile(pid, "status");
    ProcessUsage usage;
    usage.userSeconds = fields.value(11).toDouble() * tick;
    usage.systemSeconds = fields.value(12).toDouble() * tick;
    usage.voluntarySwitches = statusNumber(status, "voluntary_ctxt_switches");
    usage.involuntarySwitches = statusNumber(status, "nonvoluntary_ctxt_switches");
    usage.mainThreadVoluntarySwitches = usage.voluntarySwitches;
    return usage;
}

ProcessUsage endedUsage(const rusage& usage) {
    ProcessUsage result;
    result.userSeconds = seconds(usage.ru_utime);
    result.systemSeconds = seconds(usage.ru_stime);
    result.voluntarySwitches = usage.ru_nvcsw;
    result.involuntarySwitches = usage.ru_nivcsw;
    result.mainThreadVoluntarySwitches = usage.ru_nvcsw;
    return result;
}

struct ConsoleRun {
    Clock::time_point firstPass;
    Clock::time_point lastValue;
    ProcessUsage atFirstPass;
    qint64 peakAtFirstPass = 0;
    MachineUsage machineAtFirstPass;
    MachineUsage machineAtLastValue;
    rusage ended{};
    int exitCode = -1;
    QByteArray err;
};

// Starts the command with its standard error on a pipe, takes the moments
// of its progress lines as they come, and waits for its end.
ConsoleRun runCommand(const QString& program, const QStringList& arguments) {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        fail(QStringLiteral("no pipe for the command's standard error"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    QList<char*> argv;
    for (QByteArray& word : words)
        argv.append(word.data());
    argv.append(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, words.first().constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    if (spawned != 0)
        fail(QStringLiteral("%1 could not be started: %2").arg(program, qt_error_string(spawned)));

    ConsoleRun run;
    const Clock::time_point deadline = Clock::now() + kCommandLimit;
    QByteArray pending;
    pollfd errReadable{errPipe[0], POLLIN, 0};
    while (Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(&errReadable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run.err += line + '\n';
            if (line.startsWith(kFirstPass)) {
                run.firstPass = Clock::now();
                run.atFirstPass = runningUsage(pid);
                run.peakAtFirstPass = statusNumber(procFile(pid, "status"), "VmHWM") * 1024;
                run.machineAtFirstPass = MachineUsage::now();
            } else if (line.startsWith(kLastValue)) {
                run.lastValue = Clock::now();
                run.machineAtLastValue = MachineUsage::now();
            }
        }
    }
    ::close(errPipe[0]);
    if (Clock::now() >= deadline)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::wait4(pid, &status, 0, &run.ended);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int bytesRight(const QString& binFile) {
    const QByteArray expected = sim::generateImage(sim::kDefaultSeed);
    QFile file(binFile);
    const QByteArray read = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    int right = 0;
    for (int i = 0; i < image::kImageSize && i < read.size(); ++i)
        right += read[i] == expected[i];
    return right;
}

} // namespace

ReadRow consoleReadRow(const QString& program, const SimulatorSide& simulator) {
    const QTemporaryDir directory;
    const QString output = directory.filePath(QStringLiteral("read.bin"));
    // What the simulator logged before belongs to earlier reads.
    const qint64 logStart = QFileInfo(simulator.chunkLog).size();
    const ConsoleRun run = runCommand(program, {QStringLiteral("read"), QStringLiteral("--port"),
                                                simulator.device, QStringLiteral("-o"), output});
    if (run.exitCode != 0)
        fail(QStringLiteral("the command-line read ended with exit code %1:\n%2")
                 .arg(run.exitCode)
                 .arg(QString::fromLocal8Bit(run.err)));

    ReadUsage usage;
    usage.readMs = millisecondsBetween(run.firstPass, run.lastValue);
    // From the first pass to the end of the process, whose last milliseconds
    // save the file and close the port.
    usage.process = endedUsage(run.ended) - run.atFirstPass;
    const MachineUsage machine = run.machineAtLastValue - run.machineAtFirstPass;
    if (machine.totalSeconds > 0) {
        usage.othersBusyShare =
            (machine.busySeconds - usage.process.cpuSeconds()) / machine.totalSeconds;
        usage.stolenShare = machine.stolenSeconds / machine.totalSeconds;
    }
    QString logError;
    const ReadLoopTimes loop =
        readLoopTimes(readLoopCommandsFromChunkLog(simulator.chunkLog, logStart, &logError));

    ReadRow row;
    setReadTime(row, usage.readMs);
    setPassesAndBytes(row, loop.passes, bytesRight(output));
    setLoopTimes(row, loop);
    setUsage(row, usage);
    // The console keeps no log: its peak is the whole process's.
    setPeakMemory(row, run.peakAtFirstPass, static_cast<qint64>(run.ended.ru_maxrss) * 1024, 0);
    return row;
}

} // namespace bench
