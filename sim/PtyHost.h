#pragma once

#include "Ar488Simulator.h"
#include "ChunkLog.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace sim {

// Puts an Ar488Simulator on a pseudo-terminal, so a program (or a person with a
// terminal program) can open the slave device as if it were the adapter's
// serial port. A background thread feeds the simulator what the program writes,
// stamped with a monotonic clock, and writes its answers back when they fall
// due. POSIX only.
class PtyHost {
public:
    explicit PtyHost(SimConfig config = {}, QString logPath = {});
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // Creates the pseudo-terminal and starts the thread. False, with the
    // reason in `error`, when the pseudo-terminal or the log cannot be made.
    bool start(QString* error = nullptr);
    // Ends the thread and removes the pseudo-terminal.
    void stop();
    // The adapter disappears: the master side is closed at once, so the
    // program's port hangs up. Only stop() is left to do afterwards.
    void vanish();
    // Sends config().floodBytes of noise at once.
    void triggerFlood();

    // The device the program opens, e.g. /dev/pts/3; empty before start().
    QString slavePath() const;
    // The simulated EEPROM; never changes.
    const QByteArray& image() const { return m_sim.image(); }
    // A snapshot, taken by the thread after each round of its loop.
    SimCounters counters() const;

private:
    void run();
    void writeOut(QByteArray& unsent);
    void readChunks(bool& slaveOpen);
    void setSlaveOpen(bool& slaveOpen, bool open);
    void wake();
    qint64 microsecondsSinceStart() const;

    Ar488Simulator m_sim;
    QString m_logPath;
    ChunkLog m_log;

    // Guards start, stop and the wake-up pipe. The thread never takes it, so
    // stop() may hold it while it waits for the thread to end.
    mutable std::mutex m_control;
    std::thread m_thread;
    QString m_slavePath;
    mutable std::mutex m_countersMutex;
    SimCounters m_counters;
    int m_master = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::chrono::steady_clock::time_point m_epoch;

    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_vanishRequested{false};
    std::atomic<bool> m_floodRequested{false};
};

} // namespace sim
