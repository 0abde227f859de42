#pragma once

#include "ProcessUsage.h"
#include "ResultTable.h"
#include "SimChunkLog.h"

#include <QList>
#include <QString>

#include <array>
#include <chrono>

namespace bench {

// The figures each read is measured by: the table's columns, in order.
enum class Figure {
    ReadTime,
    PassesAndBytes,
    PeriodMedian,
    PeriodP99,
    PeriodMaximum,
    Pauses,
    Drift,
    WaitOvershoot,
    Cpu,
    WakeUps,
    PeakMemory,
    OtherPrograms,
};
constexpr int kFigureCount = static_cast<int>(Figure::OtherPrograms) + 1;

// One read's row: a cell per figure, "—" where the read has none. Each kind
// of read (the window on a design of the wait, the simulated-time link, ...)
// has a function that measures it and fills a row with the makers below.
class ReadRow {
public:
    ReadRow();
    void set(Figure figure, const ResultTable::Cell& cell);
    QList<ResultTable::Cell> cells() const;

private:
    std::array<ResultTable::Cell, kFigureCount> m_cells;
};

// The table with its columns and their targets.
ResultTable readTable();

// How late the paced wait ended, for each pause timed.
struct WaitOvershoot {
    std::chrono::milliseconds pause;
    QList<double> overshootMs;
};

// What a read's process did meanwhile, and the rest of the machine.
struct ReadUsage {
    double readMs = 0;
    ProcessUsage process;
    double othersBusyShare = 0;
    double stolenShare = 0;
};

// The cells of the figures, from what a read measured.
void setReadTime(ReadRow& row, double readMs);
void setPassesAndBytes(ReadRow& row, int passes, int bytesRight);
void setLoopTimes(ReadRow& row, const ReadLoopTimes& loop);
void setWaitOvershoots(ReadRow& row, const QList<WaitOvershoot>& overshoots);
void setUsage(ReadRow& row, const ReadUsage& usage);
void setPeakMemory(ReadRow& row, qint64 peakBefore, qint64 peakAfter, int logLines);

} // namespace bench
