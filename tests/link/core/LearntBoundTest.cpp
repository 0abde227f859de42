// What a lost, garbled or late reply costs once the reads learn how fast the
// bench answers: whole reads through the window's steps on simulated time,
// each exact, each within the time its bench needs.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using linktest::pacedReadThroughTheWindowsSteps;
using linktest::quickReadThroughTheWindowsSteps;
using sim::AdapterFirmware;
using std::chrono::milliseconds;
using Kind = RecordingView::BoxKind;

enum class Read { Paced, Quick };

struct TimedBench {
    const char* name;
    Read read;
    sim::SimConfig config;
    // The longest the read may take from the click to its end, in ms.
    qint64 mostMs;
    // The bench may also be refused, with nothing to save; never read wrong.
    bool mayRefuse = false;
};

sim::SimConfig dropsAndGarbage() {
    sim::SimConfig config;
    config.dropEvery = 29;
    config.garbageEvery = 31;
    return config;
}

sim::SimConfig lateEvery29th(bool overtaken) {
    sim::SimConfig config;
    config.lateEvery = 29;
    config.lateDelay = milliseconds(1200);
    config.lateOvertaken = overtaken;
    return config;
}

sim::SimConfig instrumentLatency(milliseconds latency) {
    sim::SimConfig config;
    config.latency = latency;
    return config;
}

sim::SimConfig stockInstrument(sim::SecondRead secondRead, milliseconds replyDelay) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = secondRead;
    config.replyDelay = replyDelay;
    return config;
}

// A paced pass is 250 ms of pauses and the line's few milliseconds.
constexpr qint64 kPacedPassMs = 252;
// A read of the stock firmware takes ~2 ms beyond the instrument's time, and
// a quick read asks every address about twice.
constexpr qint64 kQuickAsks = 4105;

const TimedBench kBenches[] = {
    // A lost reply costs the learnt bound, a garbled one nothing beyond the catch-up.
    {"quickDropsAndGarbage", Read::Quick, dropsAndGarbage(), 30'000},
    {"pacedDropsAndGarbage", Read::Paced, dropsAndGarbage(), 575'000},
    // A late reply that comes in order is taken or caught up; the bound
    // doubles after each give-up, so the slow spell is not asked into a storm.
    {"quickLateInOrder", Read::Quick, lateEvery29th(false), 200'000},
    // Late replies overtaken by later ones look like talk nobody asked for.
    {"quickLateOvertaken", Read::Quick, lateEvery29th(true), 200'000, true},
    // A steady slow instrument: the bound grows to it, and every pass takes one reply.
    {"paced165ms", Read::Paced, instrumentLatency(milliseconds(165)), 717'000},
    {"paced220ms", Read::Paced, instrumentLatency(milliseconds(220)), 820'000},
    {"quickStockRepeating40ms", Read::Quick,
     stockInstrument(sim::SecondRead::Repeat, milliseconds(40)), kQuickAsks * 42 * 105 / 100},
    // Slower than the adapter's own read time-out: the quick read raises it.
    {"quickStockOnce120ms", Read::Quick, stockInstrument(sim::SecondRead::Once, milliseconds(120)),
     kQuickAsks * 120 * 13 / 10},
};

void PrintTo(const TimedBench& bench, std::ostream* out) {
    *out << bench.name;
}

class LearntBound : public ::testing::TestWithParam<TimedBench> {};

TEST_P(LearntBound, readsTheExactImageInTheTimeTheBenchNeeds) {
    const TimedBench& bench = GetParam();
    LinkRig rig(bench.config);
    qint64 took = 0;
    if (bench.read == Read::Quick) {
        took = quickReadThroughTheWindowsSteps(rig);
    } else {
        took = pacedReadThroughTheWindowsSteps(rig);
    }
    EXPECT_LE(took, bench.mostMs);
    const QStringList ended = rig.view.boxTexts(Kind::Information);
    if (bench.mayRefuse && ended.isEmpty()) {
        EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
        EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
        return;
    }
    ASSERT_EQ(ended.size(), 1) << rig.view.boxTexts(Kind::Error).join('\n').toStdString();
    EXPECT_TRUE(ended.first().startsWith(QStringLiteral("EEPROM readed...")))
        << ended.first().toStdString();
    const image::EepromImage& read = rig.link.document().values();
    for (int i = 0; i < image::kImageSize; ++i)
        ASSERT_EQ(read[static_cast<std::size_t>(i)], static_cast<quint8>(rig.adapter.image()[i]))
            << "address " << std::hex << image::kFirstAddress + i;
}

INSTANTIATE_TEST_SUITE_P(Benches, LearntBound, ::testing::ValuesIn(kBenches),
                         [](const ::testing::TestParamInfo<TimedBench>& test) {
                             return std::string(test.param.name);
                         });

// The floor of a paced read: a clean bench's passes are the read's whole time.
TEST(LearntBound, aCleanPacedReadTakesItsPassesAndNoMore) {
    LinkRig rig;
    EXPECT_LE(pacedReadThroughTheWindowsSteps(rig), image::kImageSize * kPacedPassMs + 1000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Information), QStringList{"EEPROM readed..."});
}

} // namespace
