// The adapter vanishes (its cable is pulled) at each stage of a session, on
// simulated time: a whole read takes minutes of it and milliseconds of ours.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Kind = RecordingView::BoxKind;

// Long past the 5.5 s of silence that end in a time-out.
constexpr qint64 kLongAfterMs = 30'000;
// A person takes this long at least to look at the window and click.
constexpr qint64 kPersonsPaceMs = 300;
// A few passes of a little over 250 ms into the read.
constexpr qint64 kIntoTheReadMs = 4 * 252 + 100;

const QString kConnectFailed =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");

QString noDeviceLine() {
    return QStringLiteral("Could not open ") + LinkRig::devicePath() +
           QStringLiteral(": No such file or directory. Check that the adapter is plugged in, "
                          "then pick its port again (\u21BB).");
}

const QList<LinkButton> kSaveButtons = {LinkButton::SaveBin, LinkButton::SaveHex,
                                        LinkButton::SaveCsv};

image::EepromImage instrumentsImage(const sim::Ar488Simulator& adapter) {
    image::EepromImage bytes{};
    for (int i = 0; i < image::kImageSize; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<quint8>(adapter.image()[i]);
    return bytes;
}

// The adapter's device is gone: Close still closes the port, and an Open
// then fails like any missing port.
void expectCloseThenNoDevice(LinkRig& rig) {
    if (rig.driver.Connected())
        rig.click(LinkButton::Open);
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    const qsizetype boxesBefore = rig.view.boxes().size();
    rig.click(LinkButton::Open);
    ASSERT_EQ(rig.view.boxes().size(), boxesBefore + 1);
    EXPECT_EQ(rig.view.boxes().last().text, kConnectFailed);
    EXPECT_EQ(rig.view.logLines().last(), noDeviceLine());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_FALSE(rig.driver.Connected());
}

TEST(VanishedAdapter, afterACompletedReadTheImageStaysWholeAndCanStillBeSaved) {
    LinkRig rig;
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    ASSERT_TRUE(rig.readWholeEeprom());
    const image::EepromImage instruments = instrumentsImage(rig.adapter);
    ASSERT_EQ(rig.link.document().values(), instruments);

    rig.channel.vanish();
    rig.scheduler.runFor(kLongAfterMs);

    EXPECT_EQ(rig.link.document().values(), instruments);
    for (LinkButton button : kSaveButtons)
        EXPECT_TRUE(rig.view.isEnabled(button));
    EXPECT_EQ(rig.view.boxTexts(Kind::Information),
              QStringList{QStringLiteral("EEPROM readed...")});
    EXPECT_TRUE(rig.view.boxTexts(Kind::Error).isEmpty());
    // The port still looks open, as a real one does until it is closed.
    EXPECT_TRUE(rig.driver.Connected());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Close"));
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);

    expectCloseThenNoDevice(rig);
    EXPECT_EQ(rig.link.document().values(), instruments);
}

TEST(VanishedAdapter, inTheMiddleOfAReadKeepsWhatWasReadAndAsksAgainWithoutABox) {
    LinkRig rig;
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    rig.scheduler.runFor(kPersonsPaceMs);
    int storedWhenVanished = 0;
    LinkVariables longAfter;
    rig.scheduler.after(kIntoTheReadMs, [&] {
        // The value of the pass under way may already be in.
        const LinkVariables now = rig.link.variables();
        storedWhenVanished = now.readAddress - image::kFirstAddress + (now.valueReceived ? 1 : 0);
        rig.channel.vanish();
    });
    rig.scheduler.after(kIntoTheReadMs + kLongAfterMs, [&] {
        longAfter = rig.link.variables();
        rig.refreshFindsArduino();
        rig.click(LinkButton::Open);
    });
    rig.click(LinkButton::Read);

    ASSERT_GE(storedWhenVanished, 4);
    // The next address is asked for again and again; nothing more is stored.
    EXPECT_EQ(longAfter.linkState, LinkState::ReadingEeprom);
    EXPECT_EQ(longAfter.readAddress, image::kFirstAddress + storedWhenVanished);
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    image::EepromImage expected = instrumentsImage(rig.adapter);
    std::fill(expected.begin() + storedWhenVanished, expected.end(), image::kMissingValue);
    EXPECT_EQ(rig.link.document().values(), expected);
    expectCloseThenNoDevice(rig);
}

struct StageCase {
    const char* stage;
    // Brings the rig to the stage and makes the adapter vanish there.
    std::function<void(LinkRig&)> vanishThere;
    QString timeOutBox;
    bool portOpenAfter;
};

class VanishedAdapterAtStage : public ::testing::TestWithParam<StageCase> {};

TEST_P(VanishedAdapterAtStage, showsAsSilenceThatEndsInTheStagesTimeOut) {
    LinkRig rig;
    GetParam().vanishThere(rig);
    rig.scheduler.runFor(kLongAfterMs);

    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{GetParam().timeOutBox});
    EXPECT_EQ(rig.driver.Connected(), GetParam().portOpenAfter);
    expectCloseThenNoDevice(rig);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, VanishedAdapterAtStage,
    ::testing::Values(
        StageCase{
            "beforeTheAdapterAnswers",
            [](LinkRig& rig) {
                rig.click(LinkButton::Open);
                rig.channel.vanish();
            },
            QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again."),
            false},
        StageCase{"duringASearch",
                  [](LinkRig& rig) {
                      ASSERT_TRUE(rig.openToAdapterReady());
                      rig.channel.vanish();
                      rig.click(LinkButton::SearchGpib);
                  },
                  QStringLiteral("Could not find GPIB devices\r\nPlease, check it and try again."),
                  true},
        StageCase{"duringTheIdentification",
                  [](LinkRig& rig) {
                      ASSERT_TRUE(rig.openToAdapterReady());
                      ASSERT_TRUE(rig.searchUntilAddressed());
                      rig.channel.vanish();
                      rig.click(LinkButton::Is2955);
                  },
                  QStringLiteral("Could not find 2955 device\r\nPlease, check it and try again."),
                  true}),
    [](const ::testing::TestParamInfo<StageCase>& test) { return test.param.stage; });

} // namespace
