// The real program's quick read against hostile benches that ar488-sim plays
// on pseudo-terminals, in real time: the instrument's image written, or exit
// code 8, no file and words that say why; never exit 0 with a wrong byte.
// The same benches run on simulated time in ConsoleHostileTest.
#include "ConsoleFiles.h"
#include "ExitCode.h"
#include "HostileBenches.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using console::ExitCode;
using consoletest::fileBytes;
using consoletest::ProgramRun;
using consoletest::SimulatorProcess;
using hostile::Outcome;

// A quick read takes 10 to 40 s on these benches alone, and longer beside
// the others.
constexpr std::chrono::minutes kReadPatience{3};

struct Firmware {
    const char* flag;
    const char* label;
};
constexpr Firmware kOriginal{"original", "Original"};
constexpr Firmware kStock{"0.53", "Stock"};

// A bench as ar488-sim plays it, and what must come of a quick read of it.
struct HostileBench {
    const char* name;
    QByteArray (*image)();
    // ar488-sim's flags that make the bench hostile.
    const char* faults;
    Outcome outcome;
    // What standard error says: in a refusal, or in the summary of a
    // verified read.
    QString says;
};

const QString kOutOfStep = QStringLiteral("the replies look out of step with the asks");
const QString kNeverWhole = QStringLiteral("F123 never gave its value whole");

const HostileBench kStretchOneBehind{"aStretchOneBehind", hostile::alternating,
                                     "--lag-addresses F400-F463", Outcome::Refused, kOutOfStep};
const HostileBench kShortStretchTwoBehind{"aShortStretchTwoBehind", hostile::randomImage,
                                          "--lag-addresses F400-F40B --lag-by 2", Outcome::Refused,
                                          QStringLiteral("F400 never gave the same value twice")};
// The original firmware passes on one value an ask: the first pass, the nine
// asks of the check of the replies, then the second pass.
const HostileBench kOneBehindThroughTheSecondPass{"oneBehindThroughTheSecondPass",
                                                  hostile::alternating, "--lag-reads 2058-4105",
                                                  Outcome::Refused, kOutOfStep};
const HostileBench kReplyCutUntilTheVersionAnswer{
    "aReplyCutUntilTheVersionAnswer", hostile::randomImage,
    "--reply-shape cut-until-version --reply-shape-addresses F123", Outcome::Refused, kNeverWhole};
const HostileBench kReplyThatNeverEnds{"aReplyThatNeverEnds", hostile::randomImage,
                                       "--reply-shape no-line-end --reply-shape-addresses F123",
                                       Outcome::Refused, kNeverWhole};
const HostileBench kTwoLinesForOneAsk{
    "twoLinesForOneAsk", hostile::randomImage,
    "--reply-shape two-lines-cr --reply-shape-addresses F123", Outcome::Refused,
    QStringLiteral("F123 brought more than one reply to each of 8 asks")};
const HostileBench kTwoLinesNowAndThen{"twoLinesNowAndThen", hostile::randomImage,
                                       "--reply-shape two-lines-cr --reply-shape-every 53",
                                       Outcome::Exact, QStringLiteral("with two replies")};
const HostileBench kValueThatFlipsWhenAskedAgainSoon{
    "aValueThatFlipsWhenAskedAgainSoon", hostile::randomImage, "--flip-within-ms 2000",
    Outcome::Refused, QStringLiteral("The replies do not keep to the addresses asked")};
const HostileBench kFlakyCellThatSettles{"aFlakyCellThatSettles", hostile::randomImage,
                                         "--flaky F123:2", Outcome::Refused,
                                         QStringLiteral("F123 gave ")};
const HostileBench kFlakyCellThatNeverDoes{"aFlakyCellThatNeverDoes", hostile::randomImage,
                                           "--flaky F123:always", Outcome::Refused,
                                           QStringLiteral("F123 never gave the same value twice")};

// Lost and garbled replies: each asked again, the lost ones after a bound
// learnt from the bench's replies, the garbled ones at once.
const HostileBench kDropsAndGarbage{"dropsAndGarbage", hostile::randomImage,
                                    "--drop-every 29 --garbage-every 31", Outcome::Exact,
                                    QStringLiteral("without a reply in time, ")};

struct HostileRun {
    HostileBench bench;
    Firmware firmware;
    // The file asked for: the image in BIN, HEX or CSV form.
    const char* output;
};

// Every bench through the original firmware, where the quick read sends
// "++read " for each value (20 to 40 s a read), and most through the stock
// firmware too, which reads by itself after each ask (about half that).
const std::vector<HostileRun> kRuns{
    {kStretchOneBehind, kOriginal, "image.bin"},
    {kStretchOneBehind, kStock, "image.hex"},
    {kShortStretchTwoBehind, kOriginal, "image.bin"},
    {kShortStretchTwoBehind, kStock, "image.bin"},
    {kOneBehindThroughTheSecondPass, kOriginal, "image.bin"},
    {kReplyCutUntilTheVersionAnswer, kOriginal, "image.bin"},
    {kReplyCutUntilTheVersionAnswer, kStock, "image.bin"},
    {kReplyThatNeverEnds, kOriginal, "image.bin"},
    {kReplyThatNeverEnds, kStock, "image.bin"},
    {kTwoLinesForOneAsk, kOriginal, "image.bin"},
    {kTwoLinesNowAndThen, kOriginal, "image.csv"},
    {kTwoLinesNowAndThen, kStock, "image.bin"},
    {kValueThatFlipsWhenAskedAgainSoon, kOriginal, "image.bin"},
    {kValueThatFlipsWhenAskedAgainSoon, kStock, "image.bin"},
    {kFlakyCellThatSettles, kOriginal, "image.hex"},
    {kFlakyCellThatSettles, kStock, "image.csv"},
    {kFlakyCellThatNeverDoes, kOriginal, "image.bin"},
    {kDropsAndGarbage, kOriginal, "image.bin"},
    {kDropsAndGarbage, kStock, "image.hex"},
};

std::string runName(const HostileRun& run) {
    return std::string(run.bench.name) + run.firmware.label;
}

void PrintTo(const HostileRun& run, std::ostream* out) {
    *out << runName(run);
}

struct RunResult {
    bool simulatorStarted = false;
    // The simulator was still there when the read ended.
    bool simulatorLasted = false;
    int exitCode = -1;
    qint64 milliseconds = 0;
    QStringList err;
    bool fileWritten = false;
    QByteArray file;
};

RunResult runBench(const HostileRun& run, const QDir& folder) {
    RunResult result;
    const QString imagePath = folder.filePath(QStringLiteral("eeprom.bin"));
    if (!consoletest::makeFile(imagePath, run.bench.image()))
        return result;
    const SimulatorProcess simulator(QStringList{QStringLiteral("--firmware"),
                                                 QLatin1String(run.firmware.flag),
                                                 QStringLiteral("--image"), imagePath} +
                                     QString::fromLatin1(run.bench.faults).split(QLatin1Char(' ')));
    const QString& device = simulator.device();
    result.simulatorStarted = !device.isEmpty();
    if (!result.simulatorStarted)
        return result;
    const QString output = folder.filePath(QLatin1String(run.output));
    QElapsedTimer took;
    took.start();
    ProgramRun program({QStringLiteral("read"), QStringLiteral("--quick"), QStringLiteral("--port"),
                        device, QStringLiteral("-o"), output});
    result.exitCode = program.exitCode(kReadPatience);
    result.milliseconds = took.elapsed();
    result.err = program.errLines();
    result.simulatorLasted = simulator.running();
    result.fileWritten = QFile::exists(output);
    result.file = fileBytes(output);
    return result;
}

// Every bench is read at once, on the first test's time: a read spends its
// time waiting for the simulator's replies, hardly on the processors, so side
// by side they take about as long as the longest alone.
const std::map<std::string, RunResult>& resultsOfEveryRun() {
    static const std::map<std::string, RunResult> results = [] {
        QTemporaryDir directory;
        std::vector<RunResult> ran(kRuns.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < kRuns.size(); ++i) {
            const QString name = QString::fromStdString(runName(kRuns[i]));
            QDir(directory.path()).mkdir(name);
            threads.emplace_back([&ran, &directory, i, name] {
                ran[i] = runBench(kRuns[i], QDir(directory.filePath(name)));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        std::map<std::string, RunResult> byName;
        for (std::size_t i = 0; i < kRuns.size(); ++i)
            byName[runName(kRuns[i])] = ran[i];
        return byName;
    }();
    return results;
}

// The line of standard error that tells "N addresses differed between the
// first two reads; ...", which a read past its first pass writes; -1 without.
qsizetype summaryAt(const QStringList& err) {
    static const QRegularExpression summary(
        QStringLiteral("\\d+ address(es)? differed between the first two reads; .*"));
    return err.indexOf(summary);
}

QString summaryLine(const QStringList& err) {
    const qsizetype at = summaryAt(err);
    return at >= 0 ? err[at] : QString();
}

QString lastLine(const QStringList& err) {
    return err.isEmpty() ? QString() : err.last();
}

// What the program says after its summary, or its last line where a refusal
// in the first pass left no summary.
QString refusal(const QStringList& err) {
    const qsizetype at = summaryAt(err);
    return at >= 0 ? err.mid(at + 1).join(QLatin1Char('\n')) : lastLine(err);
}

class HostileProgram : public ::testing::TestWithParam<HostileRun> {};

TEST_P(HostileProgram, aQuickReadWritesTheInstrumentsImageOrRefusesSayingWhy) {
    const HostileRun& run = GetParam();
    const HostileBench& bench = run.bench;
    const RunResult& result = resultsOfEveryRun().at(runName(run));
    ASSERT_TRUE(result.simulatorStarted);
    const QString err = result.err.join(QLatin1Char('\n'));
    std::printf("%s: exit %d after %lld ms\n  %s\n  %s\n", runName(run).c_str(), result.exitCode,
                static_cast<long long>(result.milliseconds), qPrintable(summaryLine(result.err)),
                qPrintable(lastLine(result.err)));
    RecordProperty("wallMs", static_cast<int>(result.milliseconds));
    EXPECT_TRUE(result.simulatorLasted);

    if (result.exitCode == static_cast<int>(ExitCode::Success)) {
        EXPECT_EQ(result.file, consoletest::imageFile(QString::fromLatin1(run.output),
                                                      consoletest::eepromImageOf(bench.image())))
            << "a file with a wrong byte";
        EXPECT_NE(bench.outcome, Outcome::Refused) << "verified, not refused";
        EXPECT_TRUE(summaryLine(result.err).contains(bench.says)) << err.toStdString();
        EXPECT_EQ(lastLine(result.err),
                  QStringLiteral("Verified: every address gave the same value twice."));
        return;
    }
    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::ReadsDisagree)) << err.toStdString();
    EXPECT_FALSE(result.fileWritten);
    EXPECT_NE(bench.outcome, Outcome::Exact) << err.toStdString();
    EXPECT_TRUE(refusal(result.err).contains(bench.says)) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Benches, HostileProgram, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<HostileRun>& test) {
                             return runName(test.param);
                         });

} // namespace
