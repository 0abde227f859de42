// ar488-sim: a simulated AR488 GPIB adapter with a Marconi 2955 behind it, on a
// pseudo-terminal. Prints the device to open, then runs until SIGINT or SIGTERM.

#include "PtyHost.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <limits>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr char kProgramName[] = "ar488-sim";
constexpr int kMaxMilliseconds = 24 * 60 * 60 * 1000;
constexpr int kMaxFloodBytes = 64 * 1024 * 1024;

void complain(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(text));
}

// Reads the integer options of one parser and remembers whether any was bad.
class IntegerOptions {
public:
    explicit IntegerOptions(const QCommandLineParser& parser)
        : m_parser(parser) {}

    template <typename T> void read(const QString& name, T& target, qint64 min, qint64 max) {
        if (!m_parser.isSet(name))
            return;
        bool ok = false;
        const qint64 value = m_parser.value(name).toLongLong(&ok);
        if (!ok || value < min || value > max) {
            complain(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                         .arg(name)
                         .arg(min)
                         .arg(max)
                         .arg(m_parser.value(name)));
            m_failed = true;
            return;
        }
        target = T(value);
    }

    bool failed() const { return m_failed; }

private:
    const QCommandLineParser& m_parser;
    bool m_failed = false;
};

struct Options {
    sim::SimConfig config;
    QString logPath;
    QString linkPath;
};

std::optional<Options> parseArguments(int argc, char** argv, int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated AR488 GPIB adapter with a Marconi 2955 behind it, on a pseudo-terminal.\n"
        "Prints the device to open as its first line, then runs until SIGINT or SIGTERM.\n"
        "SIGUSR1 sends the flood of noise, SIGUSR2 makes the adapter vanish.\n"
        "Counts of reads are of EEPROM reads: \"++read\" after a \"PE\" command."));
    const QList<QCommandLineOption> options = {
        {QStringLiteral("help"), QStringLiteral("Show this help.")},
        {QStringLiteral("latency"),
         QStringLiteral("Answer MS milliseconds after a command (%1).")
             .arg(sim::kDefaultLatency.count()),
         QStringLiteral("MS")},
        {QStringLiteral("address"),
         QStringLiteral("Answer N to \"++fndl\" (%1).").arg(sim::kDefaultGpibAddress),
         QStringLiteral("N")},
        {QStringLiteral("firmware"),
         QStringLiteral("Answer N to \"VN\" (%1).").arg(sim::kDefaultFirmwareVersion),
         QStringLiteral("N")},
        {QStringLiteral("version-line"), QStringLiteral("Answer TEXT to \"++ver\"."),
         QStringLiteral("TEXT")},
        {QStringLiteral("image"),
         QStringLiteral("Take the EEPROM from FILE (exactly %1 bytes).").arg(sim::kImageSize),
         QStringLiteral("FILE")},
        {QStringLiteral("seed"),
         QStringLiteral("Generate the EEPROM from seed N (%1) instead of a file.")
             .arg(sim::kDefaultSeed),
         QStringLiteral("N")},
        {QStringLiteral("silent"), QStringLiteral("Fault: answer nothing at all.")},
        {QStringLiteral("split"), QStringLiteral("Fault: send every answer in two parts.")},
        {QStringLiteral("split-gap"),
         QStringLiteral("Send the second part of a split answer MS later (%1).")
             .arg(sim::kDefaultSplitGap.count()),
         QStringLiteral("MS")},
        {QStringLiteral("transmit-failed"),
         QStringLiteral("Fault: answer \"Transmit failed!\" to \"++fndl\".")},
        {QStringLiteral("drop-every"), QStringLiteral("Fault: answer every Nth read with nothing."),
         QStringLiteral("N")},
        {QStringLiteral("garbage-every"),
         QStringLiteral("Fault: answer every Nth read with \"ERR\"."), QStringLiteral("N")},
        {QStringLiteral("late-every"), QStringLiteral("Fault: answer every Nth read late."),
         QStringLiteral("N")},
        {QStringLiteral("late-ms"),
         QStringLiteral("How late a late answer is, in MS (%1).")
             .arg(sim::kDefaultLateDelay.count()),
         QStringLiteral("MS")},
        {QStringLiteral("stop-after"), QStringLiteral("Fault: answer nothing after N reads."),
         QStringLiteral("N")},
        {QStringLiteral("reset-ms"),
         QStringLiteral("Fault: lose everything received in the first MS after the port opens, "
                        "as an Arduino does while its bootloader runs."),
         QStringLiteral("MS")},
        {QStringLiteral("vanish-after"),
         QStringLiteral("Fault: close the pseudo-terminal after N reads."), QStringLiteral("N")},
        {QStringLiteral("flood-after"),
         QStringLiteral("Fault: send a flood of noise after N reads."), QStringLiteral("N")},
        {QStringLiteral("flood-bytes"),
         QStringLiteral("Size of the flood in bytes (%1).").arg(sim::kDefaultFloodBytes),
         QStringLiteral("N")},
        {QStringLiteral("log"),
         QStringLiteral("Write one line per received chunk to FILE: milliseconds since start "
                        "with three decimals, a blank, the bytes with \\r \\n \\t \\\\ \\xNN "
                        "escapes."),
         QStringLiteral("FILE")},
        {QStringLiteral("link"),
         QStringLiteral("Make PATH a symbolic link to the device while running."),
         QStringLiteral("PATH")},
    };
    parser.addOptions(options);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    exitCode = 2;
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QString help = parser.helpText();
        help.replace(QStringLiteral("<executable_name>"), QLatin1String(kProgramName));
        std::fputs(qPrintable(help), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]));
        return std::nullopt;
    }

    Options result;
    sim::SimConfig& config = result.config;
    IntegerOptions integers(parser);
    constexpr qint64 kIntMin = std::numeric_limits<int>::min();
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    int latencyMs = int(config.latency.count());
    int splitGapMs = int(config.splitGap.count());
    int lateMs = int(config.lateDelay.count());
    int resetMs = 0;
    integers.read(QStringLiteral("latency"), latencyMs, 0, kMaxMilliseconds);
    integers.read(QStringLiteral("address"), config.gpibAddress, kIntMin, kIntMax);
    integers.read(QStringLiteral("firmware"), config.firmwareVersion, kIntMin, kIntMax);
    integers.read(QStringLiteral("split-gap"), splitGapMs, 0, kMaxMilliseconds);
    integers.read(QStringLiteral("drop-every"), config.dropEvery, 1, kIntMax);
    integers.read(QStringLiteral("garbage-every"), config.garbageEvery, 1, kIntMax);
    integers.read(QStringLiteral("late-every"), config.lateEvery, 1, kIntMax);
    integers.read(QStringLiteral("late-ms"), lateMs, 0, kMaxMilliseconds);
    integers.read(QStringLiteral("stop-after"), config.stopAfterReads, 0, kIntMax);
    integers.read(QStringLiteral("reset-ms"), resetMs, 0, kMaxMilliseconds);
    integers.read(QStringLiteral("vanish-after"), config.vanishAfterReads, 0, kIntMax);
    integers.read(QStringLiteral("flood-after"), config.floodAfterReads, 1, kIntMax);
    integers.read(QStringLiteral("flood-bytes"), config.floodBytes, 1, kMaxFloodBytes);
    quint64 seed = sim::kDefaultSeed;
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            complain(QStringLiteral("--seed takes a whole number from 0 to %1")
                         .arg(std::numeric_limits<quint64>::max()));
            return std::nullopt;
        }
    }
    if (integers.failed())
        return std::nullopt;
    config.latency = std::chrono::milliseconds(latencyMs);
    config.splitGap = std::chrono::milliseconds(splitGapMs);
    config.lateDelay = std::chrono::milliseconds(lateMs);
    config.resetOnOpen = std::chrono::milliseconds(resetMs);
    config.silent = parser.isSet(QStringLiteral("silent"));
    config.splitAnswers = parser.isSet(QStringLiteral("split"));
    config.transmitFailed = parser.isSet(QStringLiteral("transmit-failed"));
    if (parser.isSet(QStringLiteral("version-line")))
        config.versionLine = parser.value(QStringLiteral("version-line")).toLocal8Bit();

    if (parser.isSet(QStringLiteral("image")) && parser.isSet(QStringLiteral("seed"))) {
        complain(QStringLiteral("--image and --seed exclude each other"));
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("image"))) {
        QString why;
        const auto image = sim::loadImageFile(parser.value(QStringLiteral("image")), &why);
        if (!image) {
            complain(why);
            return std::nullopt;
        }
        config.image = *image;
    } else {
        config.image = sim::generateImage(seed);
    }
    result.logPath = parser.value(QStringLiteral("log"));
    result.linkPath = parser.value(QStringLiteral("link"));
    exitCode = 0;
    return result;
}

// Points `linkPath` at the device, replacing an older link but never a file.
bool makeLink(const QString& linkPath, const QString& target) {
    const QByteArray link = QFile::encodeName(linkPath);
    const QFileInfo info(linkPath);
    if (info.isSymLink() && ::unlink(link.constData()) != 0) {
        complain(QStringLiteral("cannot replace the link %1: %2").arg(linkPath, qt_error_string()));
        return false;
    }
    if (::symlink(QFile::encodeName(target).constData(), link.constData()) != 0) {
        complain(QStringLiteral("cannot make the link %1: %2").arg(linkPath, qt_error_string()));
        return false;
    }
    return true;
}

void removeLink(const QString& linkPath, const QString& target) {
    // Only our own link: another simulator may have taken the name since.
    if (QFileInfo(linkPath).symLinkTarget() == target)
        ::unlink(QFile::encodeName(linkPath).constData());
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = parseArguments(argc, argv, exitCode);
    if (!options)
        return exitCode;

    // Blocked before the host's thread starts, so that it inherits the mask
    // and every signal comes to the sigwait() below.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&handled, signal);
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);

    sim::PtyHost host(options->config, options->logPath);
    QString why;
    if (!host.start(&why)) {
        complain(why);
        return 1;
    }
    const QString device = host.slavePath();
    if (!options->linkPath.isEmpty() && !makeLink(options->linkPath, device))
        return 1;
    std::printf("%s\n", qPrintable(device));
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        if (sigwait(&handled, &signal) != 0)
            break;
        if (signal == SIGUSR1)
            host.triggerFlood();
        else if (signal == SIGUSR2)
            host.vanish();
        else
            break;
    }
    if (!options->linkPath.isEmpty())
        removeLink(options->linkPath, device);
    host.stop();
    return 0;
}
