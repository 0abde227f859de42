/*
 * Runs a whole read on simulated time and measures what it costs in real time. The rig is first
 * brought to the point where a read can start, then clocks and usage are taken on both sides of
 * the read alone. Values and written commands are counted afterwards, outside the measured span.
 */
#include "SimulatedRead.h"

#include "Failure.h"
#include "LinkRig.h"

#include <chrono>

namespace bench {

ReadRow simulatedReadRow() {
    using Clock = std::chrono::steady_clock;
    LinkRig rig;
    if (!rig.openToAdapterReady() || !rig.searchUntilAddressed() || !rig.identify())
        fail(QStringLiteral("the simulated-time session did not reach the read"));
    // Taken once the session is up, so opening, searching and identifying count in none of the
    // three times.
    const qint64 simulatedStart = rig.scheduler.now();
    const ProcessUsage usageBefore = ProcessUsage::now();
    const Clock::time_point start = Clock::now();
    const bool done = rig.readWholeEeprom();
    const Clock::time_point end = Clock::now();
    const ProcessUsage usage = ProcessUsage::now() - usageBefore;
    if (!done)
        fail(QStringLiteral("the simulated-time read did not end"));

    const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    // The scheduler's count is in milliseconds: 512000 is shown as 512.0 s.
    const double simulatedSeconds =
        static_cast<double>(rig.scheduler.now() - simulatedStart) / 1000;
    int bytesRight = 0;
    const image::EepromImage& read = rig.link.document().values();
    // The adapter's byte is widened unsigned before comparing, so 0xFF matches a value of 255 and
    // not -1.
    for (int i = 0; i < image::kImageSize; ++i)
        bytesRight += read[static_cast<std::size_t>(i)] ==
                      static_cast<qint32>(static_cast<quint8>(rig.adapter.image()[i]));
    int passes = 0;
    for (const auto& write : rig.channel.writes())
        passes += write.bytes.startsWith("PE");

    ReadRow row;
    row.set(Figure::ReadTime, ResultTable::reference(
                                  QStringLiteral("%1 ms wall, %2 ms CPU for %3 s of simulated time")
                                      .arg(wallMs, 0, 'f', 1)
                                      .arg(usage.cpuSeconds() * 1000, 0, 'f', 1)
                                      .arg(simulatedSeconds, 0, 'f', 1)));
    setPassesAndBytes(row, passes, bytesRight);
    return row;
}

} // namespace bench
