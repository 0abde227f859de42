// read-benchmark: the real window against ar488-sim on a pseudo-terminal.
// It clicks Open, Search, "Marconi 2955 ?" and "Read EEPROM" like a person,
// closes the end message as soon as it shows, and prints one Markdown table:
// the read time against its floor, the period between "PE" commands from the
// simulator's chunk log, the paced wait's overshoot, CPU and memory, and the
// same read on simulated time. bench/run-benchmark.sh starts the simulator
// and runs this.

#include "BoxCatcher.h"
#include "InstrumentLink.h"
#include "LinkRig.h"
#include "MachineUsage.h"
#include "ProcessUsage.h"
#include "QtRuntime.h"
#include "ResultTable.h"
#include "SimChunkLog.h"
#include "SimConfig.h"
#include "SimImage.h"
#include "Statistics.h"
#include "TMain.h"
#include "WaitPumping.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAddressCount = image::kImageSize;
// The floor of a read: every pass pauses 50 ms and then 200 ms.
constexpr std::chrono::milliseconds kPassFloor =
    InstrumentLink::kReadCommandPause + InstrumentLink::kReadReplyPause;

// The targets the read is held to.
constexpr double kReadTimeLimitRatio = 1.01;
constexpr double kPeriodP99LimitMs = 260;
constexpr double kCpuShareLimit = 0.02;
constexpr qint64 kPeakMemoryLimitBytes = 50'000'000;
constexpr double kDriftLimit = 0.01;
constexpr int kDriftPasses = 100;

// What a quick stand-in written to the same rules measured on this machine.
const QString kStandInReadRatio = QStringLiteral("1.019 × floor");
const QString kStandInCpu = QStringLiteral("2.9 %");
const QString kStandInMemory = QStringLiteral("41 MB");

// The pauses whose overshoot is measured: those the link makes.
constexpr std::chrono::milliseconds kPacedWaits[] = {
    InstrumentLink::kOpenSettle, InstrumentLink::kCommandSpacing, InstrumentLink::kReadCommandPause,
    InstrumentLink::kReadReplyPause};
constexpr int kDefaultWaitsEach = 100;

// Bounds for the steps; a step that needs longer has failed. The handshake
// may wait for a bootloader; the read is 2048 passes of a little over 250 ms.
constexpr std::chrono::seconds kStepLimit{15};
constexpr std::chrono::minutes kReadLimit{15};
// How often a step's end is looked for; the read itself is not polled.
constexpr std::chrono::milliseconds kStepLook{10};

const QString kEndMessage = QStringLiteral("EEPROM readed...");

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString ms(double value, int decimals = 2) {
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString percent(double share, int decimals = 2) {
    return QString::number(share * 100, 'f', decimals) + QStringLiteral(" %");
}

QString signedPercent(double share) {
    return (share >= 0 ? QStringLiteral("+") : QString()) + percent(share);
}

// Runs the event loop until `done` holds or `limit` has passed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kStepLook);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return done();
}

[[noreturn]] void fail(const QString& why, const bench::BoxCatcher* boxes = nullptr) {
    std::fprintf(stderr, "read-benchmark: %s\n", why.toUtf8().constData());
    if (boxes) {
        for (const bench::BoxCatcher::Seen& box : boxes->boxes())
            std::fprintf(stderr, "  box seen: %s: %s\n", box.title.toUtf8().constData(),
                         box.text.toUtf8().constData());
    }
    std::exit(1);
}

template <typename Control> Control* control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("the window has no control %1").arg(QLatin1String(name)));
    return found;
}

void clickEnabled(QPushButton* button) {
    if (!button->isEnabled())
        fail(QStringLiteral("%1 is disabled when it should be clicked").arg(button->objectName()));
    button->click();
}

struct WaitOvershoot {
    std::chrono::milliseconds pause;
    QList<double> overshootMs;
};

// The paced wait on the real platform: the window shown, nothing else to do.
QList<WaitOvershoot> measurePacedWaits(int waitsEach) {
    QtRuntime runtime;
    QList<WaitOvershoot> results;
    for (const std::chrono::milliseconds pause : kPacedWaits) {
        WaitOvershoot result{pause, {}};
        for (int i = 0; i < waitsEach; ++i) {
            const Clock::time_point start = Clock::now();
            WaitPumping(runtime, static_cast<qint32>(pause.count()));
            result.overshootMs.append(millisecondsBetween(start, Clock::now()) -
                                      static_cast<double>(pause.count()));
        }
        results.append(result);
    }
    return results;
}

struct RealRead {
    double readMs = 0;
    bench::ProcessUsage usage;
    // The rest of the machine over the read: everything busy but this process.
    double othersBusyShare = 0;
    double stolenShare = 0;
    qint64 peakBefore = 0;
    qint64 peakAfter = 0;
    int logLines = 0;
    int bytesCorrect = 0;
};

// Open, search, identify and read, by clicking the window's buttons.
RealRead runRealRead(TMain& window, const bench::BoxCatcher& boxes, const QString& device) {
    auto* btnOpen = control<QPushButton>(window, "btnOpen");
    auto* btnSearchGPIB = control<QPushButton>(window, "btnSearchGPIB");
    auto* btnIs2955 = control<QPushButton>(window, "btnIs2955");
    auto* btnRead = control<QPushButton>(window, "btnRead");
    auto* btnSaveBin = control<QPushButton>(window, "btnSaveBin");
    auto* memo = control<QPlainTextEdit>(window, "Memo");
    const auto state = [&window] { return window.link().variables().linkState; };

    window.setPortText(device);
    clickEnabled(btnOpen);
    if (!waitUntil([&] { return state() == AdapterReady; }, kStepLimit))
        fail(QStringLiteral("the adapter handshake did not end on %1").arg(device), &boxes);
    clickEnabled(btnSearchGPIB);
    if (!waitUntil([&] { return btnIs2955->isEnabled(); }, kStepLimit))
        fail(QStringLiteral("the search found no device"), &boxes);
    clickEnabled(btnIs2955);
    if (!waitUntil([&] { return state() == InstrumentReady && btnRead->isEnabled(); }, kStepLimit))
        fail(QStringLiteral("the identification did not end"), &boxes);
    if (!boxes.boxes().isEmpty())
        fail(QStringLiteral("a box was shown before the read"), &boxes);

    RealRead result;
    result.peakBefore = bench::peakResidentBytes();
    Clock::time_point clicked;
    bench::ProcessUsage usageAtClick;
    bench::MachineUsage machineAtClick;
    QEventLoop readLoop;
    // The click comes from the event loop, as a person's does; the handler
    // runs the whole read before it returns.
    QTimer::singleShot(0, &readLoop, [&] {
        machineAtClick = bench::MachineUsage::now();
        usageAtClick = bench::ProcessUsage::now();
        clicked = Clock::now();
        clickEnabled(btnRead);
        readLoop.quit();
    });
    QTimer::singleShot(kReadLimit, &readLoop, &QEventLoop::quit);
    readLoop.exec();
    const bench::MachineUsage machine = bench::MachineUsage::now() - machineAtClick;
    const bench::ProcessUsage ownUsage = bench::ProcessUsage::now() - usageAtClick;
    if (machine.totalSeconds > 0) {
        result.othersBusyShare =
            (machine.busySeconds - ownUsage.cpuSeconds()) / machine.totalSeconds;
        result.stolenShare = machine.stolenSeconds / machine.totalSeconds;
    }

    if (boxes.boxes().size() != 1 || boxes.boxes().front().text != kEndMessage)
        fail(QStringLiteral("the read did not end with one \"%1\"").arg(kEndMessage), &boxes);
    if (state() != Idle || !btnSaveBin->isEnabled())
        fail(QStringLiteral("the window is not ready to save after the read"), &boxes);
    const bench::BoxCatcher::Seen& end = boxes.boxes().front();
    result.readMs = millisecondsBetween(clicked, end.shownAt);
    result.usage = end.usageAtShow - usageAtClick;
    result.peakAfter = bench::peakResidentBytes();
    result.logLines = memo->blockCount();

    const QByteArray expected = sim::generateImage(sim::kDefaultSeed);
    const image::EepromImage& read = window.link().eepromImage();
    for (int i = 0; i < kAddressCount; ++i)
        result.bytesCorrect += read[static_cast<std::size_t>(i)] ==
                               static_cast<qint32>(static_cast<quint8>(expected[i]));
    return result;
}

struct SimulatedRead {
    double wallMs = 0;
    double cpuMs = 0;
    qint64 simulatedMs = 0;
    bool bytesCorrect = false;
};

SimulatedRead runSimulatedRead() {
    LinkRig rig;
    if (!rig.openToAdapterReady() || !rig.searchUntilAddressed() || !rig.identify())
        fail(QStringLiteral("the simulated-time session did not reach the read"));
    const qint64 simulatedStart = rig.scheduler.now();
    const bench::ProcessUsage usageBefore = bench::ProcessUsage::now();
    const Clock::time_point start = Clock::now();
    const bool done = rig.readWholeEeprom();
    const Clock::time_point end = Clock::now();
    const bench::ProcessUsage usage = bench::ProcessUsage::now() - usageBefore;
    if (!done)
        fail(QStringLiteral("the simulated-time read did not end"));

    SimulatedRead result;
    result.wallMs = millisecondsBetween(start, end);
    result.cpuMs = usage.cpuSeconds() * 1000;
    result.simulatedMs = rig.scheduler.now() - simulatedStart;
    result.bytesCorrect = true;
    const image::EepromImage& read = rig.link.eepromImage();
    for (int i = 0; i < kAddressCount; ++i)
        result.bytesCorrect &= read[static_cast<std::size_t>(i)] ==
                               static_cast<qint32>(static_cast<quint8>(rig.adapter.image()[i]));
    return result;
}

// The read loop's rhythm, from the simulator's side of the line.
struct ReadLoopTimes {
    int passes = 0;
    QList<double> periodsMs;       // "PE" to the next "PE"
    QList<double> commandPausesMs; // "PE" to its "++read "
    QList<double> replyPausesMs;   // "++read " to the next "PE"
};

ReadLoopTimes readLoopTimes(const QString& chunkLog, QString* error) {
    using Kind = bench::ReadLoopCommand::Kind;
    const QList<bench::ReadLoopCommand> commands =
        bench::readLoopCommandsFromChunkLog(chunkLog, error);
    ReadLoopTimes times;
    double addressTime = 0;
    double fetchTime = 0;
    bool addressSeen = false;
    bool fetchSeen = false; // in the pass under way
    for (const bench::ReadLoopCommand& command : commands) {
        if (command.kind == Kind::ReadAddress) {
            ++times.passes;
            if (addressSeen)
                times.periodsMs.append(command.timeMs - addressTime);
            if (fetchSeen)
                times.replyPausesMs.append(command.timeMs - fetchTime);
            addressTime = command.timeMs;
            addressSeen = true;
            fetchSeen = false;
        } else if (addressSeen && !fetchSeen) {
            times.commandPausesMs.append(command.timeMs - addressTime);
            fetchTime = command.timeMs;
            fetchSeen = true;
        }
    }
    return times;
}

void addOvershootRows(bench::ResultTable& table, const QList<WaitOvershoot>& overshoots,
                      int waitsEach) {
    for (const WaitOvershoot& wait : overshoots)
        table.addReference(QStringLiteral("Paced wait %1 ms, overshoot (%2 waits)")
                               .arg(wait.pause.count())
                               .arg(waitsEach),
                           QStringLiteral("median %1, mean %2, maximum %3")
                               .arg(ms(bench::median(wait.overshootMs)),
                                    ms(bench::mean(wait.overshootMs)),
                                    ms(bench::maximum(wait.overshootMs))));
}

QString platformText() {
    const QString platform = QGuiApplication::platformName();
    const QString shown =
        platform == QLatin1String("xcb") && qEnvironmentVariableIsSet("BENCH_XVFB")
            ? QStringLiteral("xcb under Xvfb")
            : platform;
    return QStringLiteral("%1, Qt %2").arg(shown, QLatin1String(qVersion()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads the whole EEPROM through the real window from ar488-sim."));
    parser.addHelpOption();
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("The simulator's pseudo-terminal."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption logOption(QStringLiteral("sim-log"),
                                       QStringLiteral("The simulator's chunk log (its --log)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption waitsOption(
        QStringLiteral("waits"),
        QStringLiteral("Paced waits timed for each pause (%1).").arg(kDefaultWaitsEach),
        QStringLiteral("N"));
    const QCommandLineOption waitsOnlyOption(
        QStringLiteral("waits-only"), QStringLiteral("Time the paced waits only, with no read."));
    parser.addOptions({deviceOption, logOption, waitsOption, waitsOnlyOption});
    parser.process(app);
    const bool waitsOnly = parser.isSet(waitsOnlyOption);
    if (!waitsOnly && (!parser.isSet(deviceOption) || !parser.isSet(logOption)))
        fail(QStringLiteral("--device and --sim-log are needed"));
    const int waitsEach =
        parser.isSet(waitsOption) ? parser.value(waitsOption).toInt() : kDefaultWaitsEach;
    if (waitsEach < 1)
        fail(QStringLiteral("--waits takes a whole number above 0"));

    // No port list: the simulator's device is typed into the port box.
    TMain window([](QList<ports::PortEntry>&) {});
    bench::BoxCatcher boxes(&window);
    window.show();
    if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                   kStepLimit))
        fail(QStringLiteral("the window was never shown"));

    const QList<WaitOvershoot> overshoots = measurePacedWaits(waitsEach);
    if (waitsOnly) {
        bench::ResultTable table;
        table.addReference(QStringLiteral("Platform"), platformText());
        addOvershootRows(table, overshoots, waitsEach);
        table.print(stdout);
        return 0;
    }
    const RealRead real = runRealRead(window, boxes, parser.value(deviceOption));

    QString logError;
    const ReadLoopTimes loop = readLoopTimes(parser.value(logOption), &logError);
    if (loop.passes < kAddressCount)
        fail(QStringLiteral("the chunk log holds %1 \"PE\" commands, not %2 or more. %3")
                 .arg(loop.passes)
                 .arg(kAddressCount)
                 .arg(logError));
    const QList<double>& periods = loop.periodsMs;

    const SimulatedRead simulated = runSimulatedRead();

    bench::ResultTable table;
    table.addReference(QStringLiteral("Platform"), platformText());

    const double floorMs = static_cast<double>(kAddressCount * kPassFloor.count());
    const double ratio = real.readMs / floorMs;
    table.addChecked(QStringLiteral("Read time, Read click to \"EEPROM readed...\""),
                     QStringLiteral("%1 s = %2 × floor (%3 s)")
                         .arg(real.readMs / 1000, 0, 'f', 1)
                         .arg(ratio, 0, 'f', 4)
                         .arg(floorMs / 1000, 0, 'f', 0),
                     QStringLiteral("≤ %1 × floor (%2 s)")
                         .arg(kReadTimeLimitRatio, 0, 'f', 2)
                         .arg(floorMs * kReadTimeLimitRatio / 1000, 0, 'f', 1),
                     ratio <= kReadTimeLimitRatio, kStandInReadRatio);
    table.addChecked(
        QStringLiteral("Passes (\"PE\" commands)"),
        QStringLiteral("%1 (%2 repeated)").arg(loop.passes).arg(loop.passes - kAddressCount),
        QString::number(kAddressCount), loop.passes == kAddressCount);
    table.addChecked(QStringLiteral("Bytes read equal to the simulator's EEPROM"),
                     QStringLiteral("%1 / %2").arg(real.bytesCorrect).arg(kAddressCount),
                     QString::number(kAddressCount), real.bytesCorrect == kAddressCount);

    table.addReference(QStringLiteral("\"PE\" period, median"), ms(bench::median(periods)));
    const double p99 = bench::percentile(periods, 0.99);
    table.addChecked(QStringLiteral("\"PE\" period, 99th percentile"), ms(p99),
                     QStringLiteral("< %1").arg(ms(kPeriodP99LimitMs, 0)), p99 < kPeriodP99LimitMs);
    table.addReference(QStringLiteral("\"PE\" period, maximum"), ms(bench::maximum(periods)));
    table.addReference(
        QStringLiteral("\"PE\" to its \"++read \" (the 50 ms pause)"),
        QStringLiteral("median %1, mean %2")
            .arg(ms(bench::median(loop.commandPausesMs)), ms(bench::mean(loop.commandPausesMs))));
    table.addReference(
        QStringLiteral("\"++read \" to the next \"PE\" (the 200 ms pause)"),
        QStringLiteral("median %1, mean %2")
            .arg(ms(bench::median(loop.replyPausesMs)), ms(bench::mean(loop.replyPausesMs))));
    const double firstMean = bench::mean(periods.mid(0, kDriftPasses));
    const double lastMean = bench::mean(periods.mid(periods.size() - kDriftPasses));
    const double drift = lastMean / firstMean - 1;
    table.addChecked(
        QStringLiteral("\"PE\" period, mean of the last %1 against the first %1").arg(kDriftPasses),
        QStringLiteral("%1 against %2 (%3)")
            .arg(ms(lastMean, 3), ms(firstMean, 3), signedPercent(drift)),
        QStringLiteral("within %1").arg(percent(kDriftLimit, 0)), std::abs(drift) <= kDriftLimit);

    addOvershootRows(table, overshoots, waitsEach);

    const double cpuShare = real.usage.cpuSeconds() * 1000 / real.readMs;
    table.addChecked(QStringLiteral("CPU during the read, share of one core"),
                     QStringLiteral("%1 (%2 s: user %3 s, system %4 s)")
                         .arg(percent(cpuShare))
                         .arg(real.usage.cpuSeconds(), 0, 'f', 2)
                         .arg(real.usage.userSeconds, 0, 'f', 2)
                         .arg(real.usage.systemSeconds, 0, 'f', 2),
                     QStringLiteral("< %1").arg(percent(kCpuShareLimit, 0)),
                     cpuShare < kCpuShareLimit, kStandInCpu);
    table.addReference(QStringLiteral("Context switches during the read"),
                       QStringLiteral("%1 voluntary, %2 involuntary")
                           .arg(real.usage.voluntarySwitches)
                           .arg(real.usage.involuntarySwitches));
    table.addReference(QStringLiteral("Rest of the machine during the read (other programs)"),
                       QStringLiteral("%1 of all %2 processors busy; %3 stolen by the hypervisor")
                           .arg(percent(real.othersBusyShare, 1))
                           .arg(QThread::idealThreadCount())
                           .arg(percent(real.stolenShare, 1)));
    table.addChecked(QStringLiteral("Peak resident memory (VmHWM), log pane holding the read"),
                     QStringLiteral("%1 (%2 lines in the pane; %3 before the read)")
                         .arg(megabytes(real.peakAfter))
                         .arg(real.logLines)
                         .arg(megabytes(real.peakBefore)),
                     QStringLiteral("< %1").arg(megabytes(kPeakMemoryLimitBytes)),
                     real.peakAfter < kPeakMemoryLimitBytes, kStandInMemory);
    table.addChecked(QStringLiteral("Simulated-time read (LinkRig), wall and CPU"),
                     QStringLiteral("%1 wall, %2 CPU for %3 s of simulated time")
                         .arg(ms(simulated.wallMs, 1), ms(simulated.cpuMs, 1))
                         .arg(static_cast<double>(simulated.simulatedMs) / 1000, 0, 'f', 1),
                     QStringLiteral("all %1 bytes right").arg(kAddressCount),
                     simulated.bytesCorrect);

    table.print(stdout);
    return table.allMet() ? 0 : 2;
}
