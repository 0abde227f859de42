// read-benchmark: the real window against ar488-sim on a pseudo-terminal,
// once with each design of the paced wait. For each it times the wait alone,
// then clicks Open, Search, "Marconi 2955 ?" and "Read EEPROM" like a person,
// closes the end message as soon as it shows, and measures the read: its time
// against the floor, the period between "PE" commands from the simulator's
// chunk log, CPU, wake-ups and memory. With --console, the program's
// command-line read follows in a process of its own. The same read on
// simulated time comes last. It prints one Markdown table, a row per read.
// bench/run-benchmark.sh starts the simulator and runs this.

#include "ConsoleRead.h"
#include "Failure.h"
#include "PollingRuntime.h"
#include "QtRuntime.h"
#include "ReadRow.h"
#include "SimulatedRead.h"
#include "WindowRead.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr int kDefaultWaitsEach = 100;

// What a quick stand-in written to the same rules measured on this machine
// before; quoted, not run.
bench::ReadRow standInRow() {
    bench::ReadRow row;
    row.set(bench::Figure::ReadTime,
            bench::ResultTable::reference(QStringLiteral("1.019 × floor")));
    row.set(bench::Figure::Cpu, bench::ResultTable::reference(QStringLiteral("2.9 %")));
    row.set(bench::Figure::PeakMemory, bench::ResultTable::reference(QStringLiteral("41 MB")));
    return row;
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
    parser.setApplicationDescription(QStringLiteral(
        "Reads the whole EEPROM through the real window from ar488-sim, once with each design "
        "of the paced wait."));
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
    const QCommandLineOption consoleOption(
        QStringLiteral("console"),
        QStringLiteral("Also read through this marconi-eeprom's command line."),
        QStringLiteral("PROGRAM"));
    parser.addOptions({deviceOption, logOption, waitsOption, waitsOnlyOption, consoleOption});
    parser.process(app);
    const bool waitsOnly = parser.isSet(waitsOnlyOption);
    if (!waitsOnly && (!parser.isSet(deviceOption) || !parser.isSet(logOption)))
        bench::fail(QStringLiteral("--device and --sim-log are needed"));
    const int waitsEach =
        parser.isSet(waitsOption) ? parser.value(waitsOption).toInt() : kDefaultWaitsEach;
    if (waitsEach < 1)
        bench::fail(QStringLiteral("--waits takes a whole number above 0"));
    // Closing one read's window must not end the program before the next.
    QApplication::setQuitOnLastWindowClosed(false);

    const bench::SimulatorSide simulator{parser.value(deviceOption), parser.value(logOption)};
    // The design the program had before, then its own.
    bench::PollingRuntime polling;
    QtRuntime eventDriven;
    const auto measure = [&](Runtime& runtime) {
        return waitsOnly ? bench::pacedWaitRow(runtime, waitsEach)
                         : bench::windowReadRow(runtime, simulator, waitsEach);
    };

    bench::ResultTable table = bench::readTable();
    table.addRow(QStringLiteral("Window, polling wait (1 ms sleeps; the design before)"),
                 measure(polling).cells(), false);
    table.addRow(QStringLiteral("Window, wait woken by events and its deadline"),
                 measure(eventDriven).cells(), true);
    if (!waitsOnly && parser.isSet(consoleOption))
        table.addRow(QStringLiteral("Command line (marconi-eeprom read), its own process"),
                     bench::consoleReadRow(parser.value(consoleOption), simulator).cells(), true);
    if (!waitsOnly) {
        table.addRow(QStringLiteral("Simulated time (LinkRig)"), bench::simulatedReadRow().cells(),
                     true);
        table.addRow(QStringLiteral("Stand-in written to the same rules (quoted, not run)"),
                     standInRow().cells(), false);
    }

    std::printf("Platform: %s\n\n", platformText().toUtf8().constData());
    table.print(stdout);
    return table.allMet() ? 0 : 2;
}
