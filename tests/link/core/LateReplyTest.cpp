// A reply is stored at its own address or not at all: whole reads on benches
// whose replies come late, every one or one in seven, through the original
// and the stock firmware, with a USB-serial chip's delay on top; and replies
// later than the link waits for, which are dropped and asked for again.
#include "LinkTestSupport.h"
#include "ReplyTiming.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using sim::AdapterFirmware;
using std::chrono::milliseconds;
using Kind = RecordingView::BoxKind;

qsizetype passes(const LinkRig& rig) {
    qsizetype count = 0;
    for (const auto& write : rig.channel.writes())
        count += write.bytes.startsWith("PE") ? 1 : 0;
    return count;
}

// Every entry the instrument's byte, or where the first difference is.
void expectTheInstrumentsImage(const LinkRig& rig) {
    const image::EepromImage& read = rig.link.document().values();
    for (int i = 0; i < image::kImageSize; ++i)
        ASSERT_EQ(read[static_cast<std::size_t>(i)], static_cast<quint8>(rig.adapter.image()[i]))
            << "address " << std::hex << image::kFirstAddress + i;
}

struct LateBench {
    const char* name;
    AdapterFirmware firmware;
    sim::SecondRead instrument;
    // How late a late reply comes.
    milliseconds late;
    // Every reply late, or one in seven.
    bool everyReply;
    // A USB-serial chip's delay on top of everything the adapter sends.
    milliseconds usbDelay;
};

sim::SimConfig benchConfig(const LateBench& bench) {
    sim::SimConfig config;
    config.adapterFirmware = bench.firmware;
    config.secondRead = bench.instrument;
    config.usbDelay = bench.usbDelay;
    if (!bench.everyReply) {
        config.lateEvery = 7;
        config.lateDelay = bench.late;
    } else if (bench.firmware == AdapterFirmware::Original) {
        // The original firmware's every answer takes this long.
        config.latency = bench.late;
    } else {
        // The stock firmware keeps its own times; the line holds everything back.
        config.usbDelay += bench.late;
    }
    return config;
}

class LateReplies : public ::testing::TestWithParam<LateBench> {};

TEST_P(LateReplies, areStoredAtTheirOwnAddressesAndTheReadEndsWithTheInstrumentsImage) {
    LinkRig rig(benchConfig(GetParam()));
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_EQ(rig.view.boxTexts(Kind::Information), QStringList{"EEPROM readed..."});
    expectTheInstrumentsImage(rig);
    // Every reply late: the bound grows to them, and each is taken in the
    // pass that asked for it. One in seven late: the bound, learnt from the
    // others, gives each up at most once; its address is asked again.
    if (GetParam().everyReply)
        EXPECT_EQ(passes(rig), image::kImageSize);
    else
        EXPECT_LE(passes(rig), image::kImageSize + rig.adapter.counters().repliesDelayed);
}

std::vector<LateBench> lateBenches() {
    std::vector<LateBench> benches;
    const struct {
        const char* name;
        int ms;
    } delays[] = {{"0", 0},     {"150", 150}, {"165", 165}, {"180", 180}, {"199", 199},
                  {"205", 205}, {"250", 250}, {"400", 400}, {"900", 900}};
    const struct {
        const char* name;
        AdapterFirmware firmware;
        sim::SecondRead instrument;
    } firmwares[] = {{"original", AdapterFirmware::Original, sim::SecondRead::Repeat},
                     {"stock053Repeat", AdapterFirmware::Stock053, sim::SecondRead::Repeat},
                     {"stock053Once", AdapterFirmware::Stock053, sim::SecondRead::Once}};
    static std::vector<std::string> names;
    names.reserve(300);
    for (const auto& firmware : firmwares) {
        for (const auto& delay : delays) {
            for (const bool every : {true, false}) {
                for (const int usb : {0, 16}) {
                    names.push_back(std::string(firmware.name) + "_" + delay.name + "ms_" +
                                    (every ? "every" : "oneInSeven") + (usb ? "_usb16" : ""));
                    benches.push_back({names.back().c_str(), firmware.firmware, firmware.instrument,
                                       milliseconds(delay.ms), every, milliseconds(usb)});
                }
            }
        }
    }
    return benches;
}

INSTANTIATE_TEST_SUITE_P(Benches, LateReplies, ::testing::ValuesIn(lateBenches()),
                         [](const ::testing::TestParamInfo<LateBench>& test) {
                             return std::string(test.param.name);
                         });

TEST(LateReplies, aWorkingBenchKeepsThePacesOfItsPassesExactly) {
    for (const auto& [firmware, instrument] :
         {std::pair{AdapterFirmware::Original, sim::SecondRead::Repeat},
          {AdapterFirmware::Stock053, sim::SecondRead::Repeat},
          {AdapterFirmware::Stock053, sim::SecondRead::Once}}) {
        sim::SimConfig config;
        config.adapterFirmware = firmware;
        config.secondRead = instrument;
        LinkRig rig(config);
        ASSERT_TRUE(rig.openToAdapterReady());
        ASSERT_TRUE(rig.searchUntilAddressed());
        ASSERT_TRUE(rig.identify());
        ASSERT_TRUE(rig.readWholeEeprom());
        // "PE", 51 ms to "++read ", 201 ms to the next "PE" on simulated time.
        QList<qint64> starts;
        for (const auto& write : rig.channel.writes()) {
            if (write.bytes.startsWith("PE"))
                starts.append(write.time);
        }
        ASSERT_EQ(starts.size(), image::kImageSize);
        for (qsizetype i = 1; i < starts.size(); ++i)
            ASSERT_EQ(starts[i] - starts[i - 1], 252) << "pass " << i;
    }
}

TEST(LateReplies, oneInSevenLaterThanTheBoundIsDroppedAndItsAddressAskedAgain) {
    sim::SimConfig config;
    config.lateEvery = 7;
    config.lateDelay = ReplyTiming::kMost + milliseconds(500);
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    ASSERT_TRUE(rig.readWholeEeprom());
    expectTheInstrumentsImage(rig);
    EXPECT_GT(passes(rig), image::kImageSize + image::kImageSize / 8);
}

TEST(LateReplies, everyOneLaterThanTheBoundStoresNothingAnywhereAndTheReadStopsAfterAMinute) {
    sim::SimConfig config;
    config.latency = ReplyTiming::kMost + milliseconds(500);
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    rig.scheduler.runFor(300);
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);

    // The read has stopped by itself, a minute and at most a pass after it began.
    const qint64 stopped = rig.view.boxes().isEmpty() ? -1 : rig.view.boxes().first().time;
    EXPECT_GE(stopped - clicked, 60'000);
    EXPECT_LE(stopped - clicked, 60'000 + 3000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error),
              QStringList{"No value came for address F000 in 1 min: the instrument stopped "
                          "answering."});
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Open));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
    for (const qint32 value : rig.link.document().values())
        ASSERT_EQ(value, image::kMissingValue);
    // Asked again and again, each time after the adapter had caught up.
    EXPECT_GT(passes(rig), 15);
    for (const auto& write : rig.channel.writes())
        ASSERT_TRUE(!write.bytes.startsWith("PE") || write.bytes == "PE61440\r\n");
}

} // namespace
