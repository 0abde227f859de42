/*
 * Follows the link from the click on Open through the version query, the adapter's setup, the
 * time-out and the close, in simulated time. Some rigs use a scripted adapter whose replies the
 * test injects, others a simulator that answers by its configuration. Clicks run the scheduler
 * during the program's own pauses, so a second click can land inside the first. Replies reach the
 * link at 50 ms polls, while a 500 ms timer repeats the query and counts the silence. The tests
 * compare the wire, the log, the message boxes and the link state, which can differ from whether
 * the port is open.
 */
#include "LinkTestSupport.h"
#include "PortName.h"

#include <gtest/gtest.h>

namespace {

using linktest::answerEach;
using linktest::kAdapterAnswer;
using linktest::scriptedAdapter;
using linktest::writesOf;
using Kind = RecordingView::BoxKind;

// Shown when the port itself does not open; the next text is for a port that opened but brought no
// recognised adapter.
const QString kConnectFailed =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");
const QString kAdapterTimeOut =
    QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again.");
// The leading carriage return is part of what is written, so comparisons with the wire must
// include it. The second query, "++ver real", goes out without one.
const QByteArray kVersionQuery = "\r++ver\r\n";

// The buttons that must be disabled once the port has closed, whether by a click or by the
// time-out.
const QList<LinkButton> kAllButOpen = {LinkButton::SearchGpib, LinkButton::Is2955,
                                       LinkButton::Read,       LinkButton::SaveBin,
                                       LinkButton::SaveHex,    LinkButton::SaveCsv};

TEST(Open, opensTheNamedPortLogsItAndAsksTheAdapterForItsVersionAfter20ms) {
    LinkRig rig(scriptedAdapter());
    rig.click(LinkButton::Open);

    EXPECT_EQ(rig.channel.lastOpenedPath(), LinkRig::devicePath());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Close"));
    EXPECT_EQ(rig.view.logLines(),
              QStringList{QStringLiteral("Connected to ") + LinkRig::portText()});
    ASSERT_EQ(rig.channel.writes().size(), 1);
    EXPECT_EQ(rig.channel.writes()[0].bytes, kVersionQuery);
    // The query leaves after the 20 ms pause that follows the open, and the click returns after
    // that pause, so the write can be checked straight away.
    EXPECT_GE(rig.channel.writes()[0].time, 20);
    EXPECT_TRUE(rig.timeOut.isActive());
    // Search is enabled as soon as the port is open, before the adapter has answered; the other
    // buttons have to wait for later steps.
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::SearchGpib));
    for (LinkButton button : {LinkButton::Is2955, LinkButton::Read, LinkButton::SaveBin,
                              LinkButton::SaveHex, LinkButton::SaveCsv})
        EXPECT_FALSE(rig.view.isEnabled(button));
}

TEST(Open, aPortThatCannotBeOpenedShowsTheErrorBoxAndChangesNothing) {
    LinkRig rig(scriptedAdapter());
    rig.view.setPortText(QStringLiteral("USB Serial (ttyUSB7)"));
    rig.click(LinkButton::Open);
    // The failed open left the link Idle, so this click is a second attempt and not a close. That
    // is why the box and the log line are expected twice.
    rig.click(LinkButton::Open);

    EXPECT_EQ(rig.view.boxTexts(Kind::Error), (QStringList{kConnectFailed, kConnectFailed}));
    // The log names the port and the system's reason, once per attempt.
    const QString why = QStringLiteral("Could not open /dev/ttyUSB7: No such file or directory. "
                                       "Check that the adapter is plugged in, then pick its port "
                                       "again (\u21BB).");
    EXPECT_EQ(rig.view.logLines(), (QStringList{why, why}));
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_TRUE(rig.channel.writes().isEmpty());
    EXPECT_FALSE(rig.timeOut.isActive());
    // The name just set is kept for the next attempt.
    EXPECT_EQ(rig.driver.portName(), QStringLiteral("/dev/ttyUSB7"));
}

TEST(Open, aTextThatNamesNoPortKeepsThePortNameAndLogsNoText) {
    // The channel offers its device under the initial port name, because that is the name the
    // driver still holds when the text names no port.
    LinkRig rig(scriptedAdapter(), 0, ports::initialPortName());
    rig.view.setPortText(QString());
    rig.click(LinkButton::Open);

    EXPECT_EQ(rig.channel.lastOpenedPath(), ports::initialPortName());
    // The log repeats the text from the view, which is empty here, and not the path that was
    // opened.
    EXPECT_EQ(rig.view.logLines(), QStringList{QStringLiteral("Connected to ")});
}

TEST(Handshake, theAdapterAnswerConfiguresTheAdapterWithSpacedCommands) {
    LinkRig rig(scriptedAdapter());
    // The query goes out at 21 ms, so this reply follows it and is handled at the 50 ms poll.
    rig.channel.injectAt(30, "AR488 GPIB x\r\n");
    rig.click(LinkButton::Open);
    ASSERT_TRUE(rig.scheduler.runUntil(
        [&] { return rig.link.variables().linkState == LinkState::AdapterReady; }, 1000));

    // A received block is logged as "@", its text without line breaks, "#" and its size with them:
    // "AR488 GPIB x" has 12 characters, and CR and LF make it 14.
    EXPECT_EQ(
        rig.view.logLines(),
        (QStringList{QStringLiteral("Connected to ") + LinkRig::portText(),
                     QStringLiteral("@AR488 GPIB x#14"), QStringLiteral("Send: eor / auto0")}));
    EXPECT_EQ(rig.channel.wire(),
              QByteArray("\r++ver\r\n++eor 2\r\n++auto 1\r\n++read_tmo_ms 100\r\n"));
    const auto eor = writesOf(rig.channel, "++eor 2\r\n");
    const auto autoOn = writesOf(rig.channel, "++auto 1\r\n");
    const auto readTimeout = writesOf(rig.channel, "++read_tmo_ms 100\r\n");
    ASSERT_EQ(eor.size(), 1);
    ASSERT_EQ(autoOn.size(), 1);
    ASSERT_EQ(readTimeout.size(), 1);
    // The setup commands are sent at least 30 ms apart. This checks the gaps between writes, which
    // the joined wire text above cannot show.
    EXPECT_GE(autoOn[0].time - eor[0].time, 30);
    EXPECT_GE(readTimeout[0].time - autoOn[0].time, 30);
    EXPECT_FALSE(rig.timeOut.isActive());
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::SearchGpib));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
}

// One unrecognised reply: the blocks with their arrival times in ms from the start, and the log
// lines they should leave. The last block has to arrive at 480 ms, since the test's expected
// time-out is worked out from its delivery at 500 ms.
struct UnrecognisedCase {
    const char* name;
    QList<QPair<qint64, QByteArray>> blocks;
    QStringList echoes;
};

class UnrecognisedAnswer : public ::testing::TestWithParam<UnrecognisedCase> {};

// Polls fall every 50 ms from the open at 0; the time-out timer starts at 21 ms
// and ticks at 521, 1021, ... The last block below is delivered at 500 ms, so
// the 11th tick after it, at 5521 ms, is the time-out.
TEST_P(UnrecognisedAnswer, leavesTheLinkWaitingAndTimesOutOnThe11thTickAfterTheLastBlock) {
    const UnrecognisedCase& c = GetParam();
    LinkRig rig(scriptedAdapter());
    for (const auto& [time, bytes] : c.blocks)
        rig.channel.injectAt(time, bytes);
    rig.click(LinkButton::Open);
    // The click itself took 21 ms, so this ends at 5021 ms, after the tenth tick and before the
    // eleventh. The next run, to 6021 ms, takes in the time-out at 5521.
    rig.scheduler.runFor(5000);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
    // The first log line is the "Connected to" message, so the echoes start at index 1.
    EXPECT_EQ(rig.view.logLines().mid(1), c.echoes);
    EXPECT_TRUE(rig.view.boxes().isEmpty());

    rig.scheduler.runFor(1000);
    ASSERT_EQ(rig.view.boxes().size(), 1);
    EXPECT_EQ(rig.view.boxes()[0].time, 5521);
    EXPECT_EQ(rig.view.boxes()[0].text, kAdapterTimeOut);
}

// The bare name "AR488" is among these cases, so the name alone is not enough to be taken for the
// adapter. Lower case does not count either. In "anEcho" the size 8 counts both carriage returns
// and the line feed, though the log text shows only "++ver".
INSTANTIATE_TEST_SUITE_P(
    Blocks, UnrecognisedAnswer,
    ::testing::Values(
        UnrecognisedCase{"lowerCase", {{480, "ar488 gpib x\r\n"}}, {"@ar488 gpib x#14"}},
        UnrecognisedCase{
            "anotherDevicesAnswer", {{480, "Unknown command\r\n"}}, {"@Unknown command#17"}},
        UnrecognisedCase{"anEcho", {{480, "\r++ver\r\n"}}, {"@++ver#8"}},
        UnrecognisedCase{"lineBreaksOnly", {{480, "\r\n"}}, {"@#2"}},
        UnrecognisedCase{
            "otherText", {{130, "hello\r\n"}, {480, "AR488\r\n"}}, {"@hello#7", "@AR488#7"}}),
    [](const ::testing::TestParamInfo<UnrecognisedCase>& test) { return test.param.name; });

TEST(AdapterTimeOut, aSilentAdapterClosesThePortClearsTheLogAndLeavesTheStateWaiting) {
    LinkRig rig(scriptedAdapter());
    rig.click(LinkButton::Open);
    rig.scheduler.runFor(6000);

    ASSERT_EQ(rig.view.boxes().size(), 1);
    EXPECT_EQ(rig.view.boxes()[0].time, 5521);
    EXPECT_EQ(rig.view.boxes()[0].text, kAdapterTimeOut);
    EXPECT_TRUE(rig.view.logLines().isEmpty());
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    for (LinkButton button : kAllButOpen)
        EXPECT_FALSE(rig.view.isEnabled(button));
    EXPECT_FALSE(rig.timeOut.isActive());
    // The time-out closes the port but leaves the state as it was, so the state alone does not
    // tell whether the port is open.
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
    EXPECT_EQ(rig.link.variables().timeoutTicks, 0);

    // The next Open starts afresh.
    rig.click(LinkButton::Open);
    EXPECT_TRUE(rig.driver.Connected());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
}

TEST(AdapterTimeOut, countsTheSilenceFromTheOpenWhateverWasCountedBefore) {
    LinkRig rig(scriptedAdapter());
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    // Silence in InstrumentReady: the ticks only count.
    rig.scheduler.runFor(6000);
    ASSERT_GT(rig.link.variables().timeoutTicks, 10);
    rig.click(LinkButton::Open); // Close
    const qint64 reopened = rig.scheduler.now();
    rig.click(LinkButton::Open);
    // Long enough for the first two ticks after the reopening. Had the old count been carried
    // over, the box would already be up.
    rig.scheduler.runFor(1000);

    EXPECT_TRUE(rig.view.boxes().isEmpty());
    rig.scheduler.runFor(5000);
    ASSERT_EQ(rig.view.boxes().size(), 1);
    EXPECT_EQ(rig.view.boxes()[0].text, kAdapterTimeOut);
    // The 21 ms are the open pause before the timer starts, and the eleventh tick is the time-out,
    // just as on a first open.
    EXPECT_EQ(rig.view.boxes()[0].time - reopened, 21 + 11 * 500);
}

// A close does not forget the search result: the devices text and deviceReady survive, while the
// log, the captions and the buttons go back to their closed state.
TEST(Close, keepsTheFoundDeviceButResetsTheFirmwareLabelAndTheButtons) {
    LinkRig rig;
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    const QString devices = rig.view.devicesText();
    rig.click(LinkButton::Open);

    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_FALSE(rig.driver.Connected());
    EXPECT_TRUE(rig.view.logLines().isEmpty());
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    EXPECT_EQ(rig.view.firmwareCaption(), QStringLiteral("Firmware Version"));
    EXPECT_EQ(rig.view.firmwareColour(), FirmwareColour::Inactive);
    EXPECT_EQ(rig.view.devicesText(), devices);
    EXPECT_TRUE(rig.link.variables().deviceReady);
    EXPECT_FALSE(rig.timeOut.isActive());
    for (LinkButton button : kAllButOpen)
        EXPECT_FALSE(rig.view.isEnabled(button));
}

TEST(Close, aCloseDuringTheHandshakePauseStopsTheWritesButTheHandshakeStillEnds) {
    LinkRig rig(scriptedAdapter());
    rig.channel.injectAt(30, kAdapterAnswer);
    // The answer is handled at the 50 ms poll; "++eor 2" goes out then.
    rig.clickAt(60, LinkButton::Open);
    rig.click(LinkButton::Open);
    rig.scheduler.runFor(500);

    EXPECT_EQ(rig.channel.wire(), QByteArray("\r++ver\r\n++eor 2\r\n"));
    // The interrupted handshake runs on to its end and sets AdapterReady after the close. Its
    // remaining commands do not reach the wire, because the port is closed.
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SearchGpib));
    EXPECT_FALSE(rig.driver.Connected());

    // The next Open starts from Idle.
    rig.click(LinkButton::Open);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
}

TEST(Close, aCloseDuringTheOpenPauseSendsNothingButTheOpenStillArmsTheTimer) {
    LinkRig rig(scriptedAdapter());
    // Ten ms is inside the 20 ms pause between open and query, so this close runs within the first
    // click.
    rig.clickAt(10, LinkButton::Open);
    rig.click(LinkButton::Open);

    EXPECT_TRUE(rig.channel.writes().isEmpty());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_EQ(rig.view.openCaption(), QStringLiteral("Open"));
    // The outer click goes on after its pause: it starts the timer and enables the search although
    // the port is closed and the state is Idle. What follows has to tolerate both.
    EXPECT_TRUE(rig.timeOut.isActive());
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::SearchGpib));
    // In Idle the ticks only count and the search does nothing.
    rig.scheduler.runFor(6000);
    rig.click(LinkButton::SearchGpib);
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    EXPECT_TRUE(rig.channel.writes().isEmpty());
}

TEST(Handshake, anAdapterThatAnswersAtOnceIsAskedExactlyOnce) {
    LinkRig rig;
    ASSERT_TRUE(rig.openToAdapterReady());
    // Runs well past the time-out at 5521 ms, so a repeated query or a late box would be caught.
    rig.scheduler.runFor(10'000);
    EXPECT_EQ(writesOf(rig.channel, kVersionQuery).size(), 1);
    EXPECT_TRUE(rig.view.boxes().isEmpty());
}

TEST(Handshake, anArduinoThatResetsWhenItsPortOpensIsAskedAgainUntilItAnswers) {
    sim::SimConfig config;
    // The reset outlasts the queries sent at 21 and 1021 ms, and it ends long before the time-out
    // at 5521 ms.
    config.resetOnOpen = std::chrono::milliseconds(1800);
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    EXPECT_TRUE(rig.view.boxes().isEmpty());
    // Asked at the open and then every second until it answered.
    EXPECT_GE(writesOf(rig.channel, kVersionQuery).size(), 2);
    EXPECT_LT(rig.scheduler.now(), 5000);
}

TEST(Handshake, aSilentAdapterIsAskedEverySecondUntilTheTimeOut) {
    LinkRig rig(scriptedAdapter());
    rig.click(LinkButton::Open);
    // The ticks come at 21 + 500 n ms and every second one repeats the query, so the second tick
    // gives 1021. The eleventh, at 5521, closes the port instead.
    rig.scheduler.runFor(6000);
    QList<qint64> times;
    for (const auto& write : writesOf(rig.channel, kVersionQuery))
        times.append(write.time);
    // At the open, then on the 2nd, 4th, 6th, 8th and 10th tick; none after
    // the port closed.
    EXPECT_EQ(times, (QList<qint64>{21, 1021, 2021, 3021, 4021, 5021}));
}

TEST(Handshake, anAnswerCutByAPollIsJoinedAndRecognised) {
    LinkRig rig(scriptedAdapter());
    // The parts are delivered at the 50 and 100 ms polls. Each is logged on its own with its own
    // size, 8 and 6, while recognition works on the joined text.
    rig.channel.injectAt(30, "AR488 GP");
    rig.channel.injectAt(80, "IB x\r\n");
    rig.click(LinkButton::Open);
    ASSERT_TRUE(rig.scheduler.runUntil(
        [&] { return rig.link.variables().linkState == LinkState::AdapterReady; }, 1000));
    EXPECT_EQ(rig.view.logLines().mid(1, 2),
              (QStringList{QStringLiteral("@AR488 GP#8"), QStringLiteral("@IB x#6")}));
    EXPECT_TRUE(rig.view.boxes().isEmpty());
}

// A device that is neither kind of adapter; splitAnswers makes the simulator send its replies in
// parts, which must not change the outcome.
struct ForeignDevice {
    const char* name;
    QByteArray answer; // to every version query
    bool splitAnswers;
};

class ForeignAnswer : public ::testing::TestWithParam<ForeignDevice> {};

// A device that answers every query with something else is asked no more once
// it has answered, beyond the AR488's own version query that would tell an
// AR488 whose text was changed, so its answers cannot keep the link waiting
// for ever. It is no AR488 (the simulated controller that is none), and names
// no Prologix either.
TEST_P(ForeignAnswer, endsInTheAdapterTimeOutAndIsNotAskedForEver) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Prologix;
    config.versionLine = GetParam().answer;
    config.splitAnswers = GetParam().splitAnswers;
    LinkRig rig(config);
    rig.click(LinkButton::Open);
    // A full minute, far beyond the limit, so a link kept waiting by replies would show as a
    // missing box.
    rig.scheduler.runFor(60'000);

    ASSERT_EQ(rig.view.boxTexts(RecordingView::BoxKind::Error), QStringList{kAdapterTimeOut});
    EXPECT_LE(rig.view.boxes()[0].time, 6000);
    EXPECT_FALSE(rig.driver.Connected());
    // Any answer ends the repeated asking, so the query stands once here, where a silent device
    // gets it six times. The one "++ver real" below is the only further question.
    EXPECT_EQ(writesOf(rig.channel, kVersionQuery).size(), 1);
    EXPECT_EQ(writesOf(rig.channel, "++ver real\r\n").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ForeignAnswer,
    ::testing::Values(ForeignDevice{"lowerCaseName", "ar488 gpib controller", false},
                      ForeignDevice{"lowerCaseNameCutInTwo", "ar488 gpib controller", true},
                      ForeignDevice{"unknownCommand", "Unknown command", false},
                      ForeignDevice{"anEcho", "\r++ver", false}),
    [](const ::testing::TestParamInfo<ForeignDevice>& test) { return test.param.name; });

// What the program makes of an adapter from its answers to "++ver" and
// "++ver real": the setup it sends tells which adapter it took it for.
enum class TakenFor { Ar488, Prologix, NoAdapter };

// One adapter and the verdict expected for it. The name becomes part of the test's name, where
// GoogleTest accepts only letters, digits and underscores, hence the run-together words.
struct VersionAnswer {
    const char* name;
    sim::AdapterFirmware firmware;
    // Answered to "++ver"; the firmware's own when empty. An AR488 answers
    // its own to "++ver real" whatever this is.
    QByteArray versionLine;
    sim::UnknownCommand unknownCommand;
    bool silent;
    TakenFor takenFor;
};

constexpr auto kOriginal = sim::AdapterFirmware::Original;
constexpr auto kStock = sim::AdapterFirmware::Stock053;
constexpr auto kPrologix = sim::AdapterFirmware::Prologix;
constexpr auto kQuiet = sim::UnknownCommand::Silent;
constexpr auto kAnswers = sim::UnknownCommand::Unrecognized;

// The rows to compare are "stockAr488CalledPrologix" and "prologix6107": both give the same text
// to "++ver", and only the answer to "++ver real" tells them apart.
const VersionAnswer kVersionAnswers[] = {
    {"stockAr488", kStock, {}, kQuiet, false, TakenFor::Ar488},
    {"originalAr488", kOriginal, {}, kQuiet, false, TakenFor::Ar488},
    {"stockAr488CalledPrologix", kStock, "Prologix GPIB-USB Controller version 6.107", kQuiet,
     false, TakenFor::Ar488},
    {"originalAr488WithItsOwnersText", kOriginal, "Bench adapter 2", kQuiet, false,
     TakenFor::Ar488},
    {"prologix6107", kPrologix, "Prologix GPIB-USB Controller version 6.107", kQuiet, false,
     TakenFor::Prologix},
    {"prologix6101AnsweringUnknownCommands", kPrologix,
     "Prologix GPIB-USB Controller version 6.101", kAnswers, false, TakenFor::Prologix},
    {"prologixEthernet", kPrologix, "Prologix GPIB-ETHERNET Controller version 01.06.06.00",
     kAnswers, false, TakenFor::Prologix},
    {"aCompatibleController", kPrologix, "GPIB-USB Version 6.00", kQuiet, false,
     TakenFor::Prologix},
    {"aCompatibleInLowerCase", kPrologix, "prologix gpib-usb controller version 6.107", kQuiet,
     false, TakenFor::Prologix},
    {"anUnknownDevice", kPrologix, "Keithley 2000 DMM", kAnswers, false, TakenFor::NoAdapter},
    {"aSilentDevice", kPrologix, {}, kQuiet, true, TakenFor::NoAdapter},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VersionAnswer. Without it a failing case would be printed as raw bytes.
void PrintTo(const VersionAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

class VersionAnswers : public ::testing::TestWithParam<VersionAnswer> {};

TEST_P(VersionAnswers, decideWhichAdapterItIsAndHowItIsSetUp) {
    const VersionAnswer& answer = GetParam();
    sim::SimConfig config;
    config.adapterFirmware = answer.firmware;
    if (!answer.versionLine.isEmpty())
        config.versionLine = answer.versionLine;
    config.unknownCommand = answer.unknownCommand;
    config.silent = answer.silent;
    LinkRig rig(config);
    rig.click(LinkButton::Open);
    // Leaves room for the time-out at about 5.5 seconds in the rows that end without an adapter,
    // and for the whole setup in the others.
    rig.scheduler.runFor(10'000);

    const QByteArray wire = linktest::wireFrom(rig.channel);
    // "++ver real" only where the first answer did not name an AR488.
    const bool namedAr488 = answer.firmware != kPrologix && answer.versionLine.isEmpty();
    EXPECT_EQ(wire.contains("++ver real\r\n"), !namedAr488 && !answer.silent) << wire.toStdString();
    // "++savecfg" in any form writes an AR488's EEPROM: only a Prologix gets it.
    EXPECT_EQ(wire.contains("++savecfg"), answer.takenFor == TakenFor::Prologix)
        << wire.toStdString();
    switch (answer.takenFor) {
    case TakenFor::Ar488:
        EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
        // Checked at the end of the wire, so nothing may be sent after the setup while the link
        // sits ready.
        EXPECT_TRUE(wire.endsWith("++eor 2\r\n++auto 1\r\n++read_tmo_ms 100\r\n"))
            << wire.toStdString();
        break;
    case TakenFor::Prologix:
        EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
        // "++savecfg 0" comes before the settings so that they are not stored in the controller;
        // the simulator's count of configuration writes must stay at zero.
        EXPECT_TRUE(wire.endsWith("++savecfg 0\r\n++mode 1\r\n++auto 0\r\n++eos 0\r\n"
                                  "++read_tmo_ms 100\r\n"))
            << wire.toStdString();
        EXPECT_EQ(rig.adapter.counters().configWrites, 0);
        break;
    case TakenFor::NoAdapter:
        // Without an adapter the state is not checked, since the time-out leaves it waiting; the
        // box and the closed port are the evidence.
        EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kAdapterTimeOut});
        EXPECT_FALSE(rig.driver.Connected());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, VersionAnswers, ::testing::ValuesIn(kVersionAnswers),
                         [](const ::testing::TestParamInfo<VersionAnswer>& test) {
                             return std::string(test.param.name);
                         });

// An adapter that answers "++ver" as a Prologix, and "++ver real" after a
// while or not at all. "++savecfg" would write an AR488's EEPROM: an AR488
// that is slow to answer its own query must not be taken for a Prologix.
TEST(Handshake, aSlowAnswerToTheAr488sOwnVersionQueryStillTellsAnAr488) {
    const struct {
        const char* name;
        // When "++ver real" is answered, and with what; never when empty.
        qint64 afterMs;
        QByteArray answer;
        bool prologix;
    } cases[] = {
        {"anAr488At5ms", 5, kAdapterAnswer, false},
        {"anAr488At550ms", 550, kAdapterAnswer, false},
        {"anAr488At900ms", 900, kAdapterAnswer, false},
        {"aPrologixThatSaysItDoesNotKnowIt", 5, "Unrecognized command\r\n", true},
        {"aPrologixThatStaysSilent", 0, {}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LinkRig rig(scriptedAdapter());
        // The first answer is the same in all cases, so the verdict depends on what follows "++ver
        // real".
        answerEach(rig, kVersionQuery, 5, "Prologix GPIB-USB Controller version 6.107\r\n");
        // An empty answer sets up no reply at all, which makes the adapter silent to this one
        // question while it still answers the first.
        if (!test.answer.isEmpty())
            answerEach(rig, "++ver real\r\n", test.afterMs, test.answer);
        rig.click(LinkButton::Open);
        ASSERT_TRUE(rig.scheduler.runUntil(
            [&] { return rig.link.variables().linkState == LinkState::AdapterReady; }, 6000));
        const QByteArray wire = linktest::wireFrom(rig.channel);
        // The two checks together demand exactly one of the setups: "++savecfg" for a Prologix or
        // "++eor 2" for an AR488, so a link that sent both would fail.
        EXPECT_EQ(wire.contains("++savecfg"), test.prologix) << wire.toStdString();
        EXPECT_EQ(wire.contains("++eor 2"), !test.prologix) << wire.toStdString();
    }
}

TEST(Handshake, aReopenAfterTheInstrumentSatReadyWaitsForAnArduinoThatResets) {
    sim::SimConfig config;
    config.resetOnOpen = std::chrono::milliseconds(1500);
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    // Sitting ready: the ticks count on, past the limit.
    rig.scheduler.runFor(8000);
    ASSERT_GT(rig.link.variables().timeoutTicks, InstrumentLink::kTimeoutTickLimit);

    rig.click(LinkButton::Open); // Close
    ASSERT_TRUE(rig.openToAdapterReady());
    EXPECT_TRUE(rig.view.boxes().isEmpty());
}

} // namespace
