// The quick read against benches that lag, cut or double their replies, on
// simulated time through the window's steps: the instrument's image verified,
// or a refusal with nothing kept, never a wrong byte.
#include "HostileBenches.h"
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kind = RecordingView::BoxKind;

// The quick read's EEPROM reads: the first pass, the nine of the check of the
// replies, then the second pass and the reads again.
constexpr hostile::ReadCounts kQuickReads{{1, 2048}, {2058, 4105}, {4106, 4400}};

struct QuickBench {
    hostile::Bench bench;
    sim::AdapterFirmware firmware;
};

std::vector<QuickBench> quickBenches() {
    std::vector<QuickBench> all;
    for (const hostile::Bench& bench : hostile::benches(kQuickReads)) {
        for (const sim::AdapterFirmware firmware :
             {sim::AdapterFirmware::Original, sim::AdapterFirmware::Stock053})
            all.push_back({bench, firmware});
    }
    return all;
}

class HostileQuickRead : public ::testing::TestWithParam<QuickBench> {};

TEST_P(HostileQuickRead, givesTheInstrumentsImageOrRefusesNeverAWrongByte) {
    const hostile::Bench& bench = GetParam().bench;
    sim::SimConfig config;
    config.adapterFirmware = GetParam().firmware;
    config.secondRead = sim::SecondRead::Once;
    config.image = bench.image;
    if (bench.fault)
        bench.fault(config);
    LinkRig rig(config);
    linktest::quickReadThroughTheWindowsSteps(rig);
    const QStringList errors = rig.view.boxTexts(Kind::Error);
    if (rig.link.document().complete()) {
        EXPECT_NE(bench.outcome, hostile::Outcome::Refused) << "verified, not refused";
        for (int i = 0; i < image::kImageSize; ++i)
            ASSERT_EQ(rig.link.document().values()[static_cast<std::size_t>(i)],
                      static_cast<quint8>(bench.image[i]))
                << "verified with a wrong byte at " << std::hex << image::kFirstAddress + i;
        EXPECT_TRUE(errors.isEmpty());
        return;
    }
    EXPECT_NE(bench.outcome, hostile::Outcome::Exact)
        << errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(rig.view.boxTexts(Kind::Information).isEmpty());
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
    if (!bench.refusalNames.isEmpty()) {
        EXPECT_TRUE(errors.first().contains(bench.refusalNames)) << errors.first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Benches, HostileQuickRead, ::testing::ValuesIn(quickBenches()),
                         [](const ::testing::TestParamInfo<QuickBench>& test) {
                             return std::string(test.param.bench.name) +
                                    (test.param.firmware == sim::AdapterFirmware::Original
                                         ? "Original"
                                         : "Stock");
                         });

} // namespace
