/*
 * Turns the raw measurements of one read into the text cells of one table row, and judges some of
 * them against the targets below. A ReadRow starts with empty cells; each setter formats its own
 * figures and stores them by Figure, so the setters can run in any order and a reader that lacks a
 * measurement just leaves its setter out. readTable supplies the headings and targets, built from
 * the same constants the setters compare with, so a changed limit shows in both places.
 */
#include "ReadRow.h"

#include "EepromImage.h"
#include "PacedPass.h"
#include "Statistics.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

constexpr int kAddressCount = image::kImageSize;
// The floor of a read: every pass pauses 50 ms and then 200 ms.
constexpr std::chrono::milliseconds kPassFloor =
    PacedPass::kReadCommandPause + PacedPass::kReadReplyPause;
// With 2048 addresses and 250 ms a pass this is 512,000 ms, or 512 s.
constexpr double kFloorMs = static_cast<double>(kAddressCount * kPassFloor.count());

// The targets a read is held to.
constexpr double kReadTimeLimitRatio = 1.002;
// This leaves 3 ms above the 250 ms of pauses in each pass.
constexpr double kPeriodP99LimitMs = 253;
constexpr double kOvershootMedianLimitMs = 0.3;
// A fraction, not a percentage: over a read of 512 s it allows 2.56 s of CPU time.
constexpr double kCpuShareLimit = 0.005;
constexpr double kWakeUpsPerSecondLimit = 50;
// Decimal megabytes, the same unit megabytes() prints, so the limit reads as 50.0 MB.
constexpr qint64 kPeakMemoryLimitBytes = 50'000'000;
constexpr double kDriftLimit = 0.01;
constexpr int kDriftPasses = 100;

QString ms(double value, int decimals = 2) {
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// Takes a fraction: 0.005 with one decimal gives "0.5 %".
QString percent(double share, int decimals = 2) {
    return QString::number(share * 100, 'f', decimals) + QStringLiteral(" %");
}

// A negative number brings its own sign, so only the plus has to be added.
QString signedPercent(double share) {
    return (share >= 0 ? QStringLiteral("+") : QString()) + percent(share);
}

// A span of zero gives a rate of 0 instead of a division by zero.
QString perSecond(double count, double seconds) {
    return QString::number(seconds > 0 ? count / seconds : 0, 'f', 1) + QStringLiteral(" /s");
}

} // namespace

ReadRow::ReadRow() {
    // A figure that no setter fills keeps this cell, so a row has the same number of cells
    // whatever was measured.
    m_cells.fill(ResultTable::none());
}

void ReadRow::set(Figure figure, const ResultTable::Cell& cell) {
    m_cells[static_cast<std::size_t>(figure)] = cell;
}

QList<ResultTable::Cell> ReadRow::cells() const {
    // The cells leave in index order with no names attached, so the entries of readTable have to
    // stand in the order of the Figure values.
    return QList<ResultTable::Cell>(m_cells.cbegin(), m_cells.cend());
}

ResultTable readTable() {
    return ResultTable({
        {QStringLiteral("Read time (Read click to end message)"),
         QStringLiteral("≤ %1 × floor (%2 s)")
             .arg(kReadTimeLimitRatio, 0, 'f', 3)
             .arg(kFloorMs * kReadTimeLimitRatio / 1000, 0, 'f', 1)},
        {QStringLiteral("Passes, bytes right"), QStringLiteral("%1, %1").arg(kAddressCount)},
        {QStringLiteral("\"PE\" period, median"), {}},
        {QStringLiteral("\"PE\" period, p99"),
         QStringLiteral("< %1").arg(ms(kPeriodP99LimitMs, 0))},
        {QStringLiteral("\"PE\" period, maximum"), {}},
        {QStringLiteral("The 50 / 200 ms pauses on the line, medians"), {}},
        {QStringLiteral("\"PE\" period, last %1 against first %1").arg(kDriftPasses),
         QStringLiteral("within %1").arg(percent(kDriftLimit, 0))},
        {QStringLiteral("Wait overshoot, medians for 20 / 30 / 50 / 200 ms (maximum)"),
         QStringLiteral("median < %1 each").arg(ms(kOvershootMedianLimitMs, 1))},
        {QStringLiteral("CPU, share of one core"),
         QStringLiteral("< %1").arg(percent(kCpuShareLimit, 1))},
        {QStringLiteral("GUI thread's voluntary context switches"),
         QStringLiteral("< %1 /s").arg(kWakeUpsPerSecondLimit, 0, 'f', 0)},
        {QStringLiteral("Peak memory (VmHWM)"),
         QStringLiteral("< %1").arg(megabytes(kPeakMemoryLimitBytes))},
        {QStringLiteral("Other programs during the read"), {}},
    });
}

void setReadTime(ReadRow& row, double readMs) {
    // For example, 512,512 ms gives 1.0010 and meets the limit of 1.002, while 514,000 ms gives
    // 1.0039 and misses it.
    const double ratio = readMs / kFloorMs;
    row.set(
        Figure::ReadTime,
        ResultTable::checked(
            QStringLiteral("%1 s = %2 × floor").arg(readMs / 1000, 0, 'f', 1).arg(ratio, 0, 'f', 4),
            ratio <= kReadTimeLimitRatio));
}

// Passes beyond one per address are shown as repeats, and even one misses the target: 2050 passes
// read "2050 (2 repeated)" although all 2048 bytes may be right.
void setPassesAndBytes(ReadRow& row, int passes, int bytesRight) {
    row.set(Figure::PassesAndBytes,
            ResultTable::checked(QStringLiteral("%1 (%2 repeated), %3")
                                     .arg(passes)
                                     .arg(passes - kAddressCount)
                                     .arg(bytesRight),
                                 passes == kAddressCount && bytesRight == kAddressCount));
}

// Only the p99 and the drift are judged; the median, the maximum and the pauses are shown for
// reference.
void setLoopTimes(ReadRow& row, const ReadLoopTimes& loop) {
    const QList<double>& periods = loop.periodsMs;
    row.set(Figure::PeriodMedian, ResultTable::reference(ms(median(periods))));
    const double p99 = percentile(periods, 0.99);
    row.set(Figure::PeriodP99, ResultTable::checked(ms(p99), p99 < kPeriodP99LimitMs));
    row.set(Figure::PeriodMaximum, ResultTable::reference(ms(maximum(periods))));
    row.set(Figure::Pauses, ResultTable::reference(QStringLiteral("%1 / %2").arg(
                                ms(median(loop.commandPausesMs)), ms(median(loop.replyPausesMs)))));
    const double firstMean = mean(periods.mid(0, kDriftPasses));
    // The start is held at 0 for a list shorter than 100. Below 200 periods the first and last
    // stretches overlap, which pulls the drift towards 0.
    const double lastMean =
        mean(periods.mid(std::max<qsizetype>(periods.size() - kDriftPasses, 0)));
    // Means of 250 ms first and 252 ms last give 0.008, shown as "+0.80 %" and within the limit.
    // The test below takes the absolute value, so a loop that speeds up by more than 1 % misses it
    // as well.
    const double drift = firstMean > 0 ? lastMean / firstMean - 1 : 0;
    row.set(Figure::Drift,
            ResultTable::checked(QStringLiteral("%1 against %2 (%3)")
                                     .arg(ms(lastMean, 3), ms(firstMean, 3), signedPercent(drift)),
                                 std::abs(drift) <= kDriftLimit));
}

void setWaitOvershoots(ReadRow& row, const QList<WaitOvershoot>& overshoots) {
    QStringList medians;
    double worst = 0;
    bool met = true;
    // The medians are joined in list order, so the caller has to pass the waits in the order the
    // heading names: 20, 30, 50, 200 ms.
    for (const WaitOvershoot& wait : overshoots) {
        const double middle = median(wait.overshootMs);
        medians.append(QString::number(middle, 'f', 2));
        worst = std::max(worst, maximum(wait.overshootMs));
        // Each wait must meet the limit by itself; the worst overshoot is shown but not judged.
        met = met && middle < kOvershootMedianLimitMs;
    }
    row.set(
        Figure::WaitOvershoot,
        ResultTable::checked(
            QStringLiteral("%1 ms (%2)").arg(medians.join(QStringLiteral(" / ")), ms(worst)), met));
}

void setUsage(ReadRow& row, const ReadUsage& usage) {
    // Both shares below divide by this, so readMs has to be above zero.
    const double seconds = usage.readMs / 1000;
    const ProcessUsage& process = usage.process;
    const double cpuShare = process.cpuSeconds() / seconds;
    row.set(Figure::Cpu, ResultTable::checked(QStringLiteral("%1 (%2 s: user %3 s, system %4 s)")
                                                  .arg(percent(cpuShare))
                                                  .arg(process.cpuSeconds(), 0, 'f', 2)
                                                  .arg(process.userSeconds, 0, 'f', 2)
                                                  .arg(process.systemSeconds, 0, 'f', 2),
                                              cpuShare < kCpuShareLimit));
    // Only the main thread's voluntary switches are held to the limit: 5120 of them in 512 s make
    // 10 a second. The figures for all threads are shown beside it.
    const double wakeUps = static_cast<double>(process.mainThreadVoluntarySwitches) / seconds;
    row.set(
        Figure::WakeUps,
        ResultTable::checked(
            QStringLiteral("%1 (all threads: %2 voluntary, %3 involuntary)")
                .arg(perSecond(static_cast<double>(process.mainThreadVoluntarySwitches), seconds),
                     perSecond(static_cast<double>(process.voluntarySwitches), seconds),
                     perSecond(static_cast<double>(process.involuntarySwitches), seconds)),
            wakeUps < kWakeUpsPerSecondLimit));
    row.set(Figure::OtherPrograms,
            ResultTable::reference(QStringLiteral("%1 of %2 processors busy, %3 stolen")
                                       .arg(percent(usage.othersBusyShare, 1))
                                       .arg(QThread::idealThreadCount())
                                       .arg(percent(usage.stolenShare, 1))));
}

// Only peakAfter is judged, and exactly 50,000,000 bytes already misses the target. peakBefore and
// the number of log lines are there to show what the peak grew from and what was kept meanwhile.
void setPeakMemory(ReadRow& row, qint64 peakBefore, qint64 peakAfter, int logLines) {
    row.set(Figure::PeakMemory, ResultTable::checked(QStringLiteral("%1 (%2 log lines; %3 before)")
                                                         .arg(megabytes(peakAfter))
                                                         .arg(logLines)
                                                         .arg(megabytes(peakBefore)),
                                                     peakAfter < kPeakMemoryLimitBytes));
}

} // namespace bench
