/*
 * Drives a link in simulated time through the search for a GPIB device and the identification that
 * follows, checking the bytes sent, the log, the view and the link state. The fixtures build on
 * one another: Search begins with the search already sent, and Identification adds an accepted
 * address. Tables of replies run on top of both. A test feeds reply bytes, then compares newWire()
 * and newLog(), which hold what was added since the fixture's marks, so a fixture has to set its
 * marks after its own traffic.
 */
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using linktest::kSearchTimeOut;
using linktest::scriptedAdapter;
using linktest::writesOf;
using Kind = RecordingView::BoxKind;

const QString kIdentifyTimeOut =
    QStringLiteral("Could not find 2955 device\r\nPlease, check it and try again.");

using Search = linktest::SearchUnderWay;

// The fixture has already sent the search, so the test just looks at the result. The state stays
// at AdapterReady, which is what lets Search be clicked again, while identification waits for an
// accepted address.
TEST_F(Search, sendsTheSearchArmsTheTimeOutAndDisablesIdentification) {
    EXPECT_EQ(rig.channel.writes().last().bytes, QByteArray("++fndl\r\n"));
    EXPECT_EQ(rig.view.logLines().last(), QStringLiteral("Searching GPIB devices..."));
    EXPECT_TRUE(rig.timeOut.isActive());
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
}

TEST_F(Search, anAddressReplyAddressesTheDeviceAndDisarmsTheTimeOut) {
    reply("5\r\n");
    EXPECT_EQ(newWire(), QByteArray("++addr 5\r\n"));
    // The echo is "@", the text, "#" and the number of bytes with the line end counted: "5\r\n" is
    // 3.
    EXPECT_EQ(newLog(),
              (QStringList{QStringLiteral("@5#3"), QStringLiteral("Set addr. GPIB to 5")}));
    EXPECT_EQ(rig.view.devicesText(), QStringLiteral("5"));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_TRUE(rig.link.variables().deviceReady);
    EXPECT_FALSE(rig.timeOut.isActive());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
    EXPECT_EQ(rig.link.variables().gpibAddress, 5);
}

TEST_F(Search, twoAddressesInOneBlockAreTwoRepliesAndTheLaterIsLeftInTheBox) {
    reply("5\r\n7\r\n");
    EXPECT_EQ(newWire(), "++addr 5\r\n++addr 7\r\n");
    EXPECT_EQ(rig.view.devicesText(), QStringLiteral("7"));
    EXPECT_EQ(rig.link.variables().gpibAddress, 7);
}

// The two results are separate because a number out of range is refused yet still stored: 31 sends
// nothing but leaves gpibAddress at 31. An empty gpibAddress means the text was no number, and 0
// is then expected.
struct AddressCase {
    const char* name;
    QByteArray reply;
    std::optional<qint32> accepted;    // the address sent back, when accepted
    std::optional<qint32> gpibAddress; // what GpibAddress holds afterwards
};

// Search is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AddressReply : public Search, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressReply, isAcceptedOnlyWhenItIsAWholeNumberFrom1To30) {
    const AddressCase& c = GetParam();
    reply(c.reply);
    if (c.accepted) {
        const QByteArray address = QByteArray::number(*c.accepted);
        EXPECT_EQ(newWire(), "++addr " + address + "\r\n");
        EXPECT_EQ(rig.view.devicesText(), QString::fromLatin1(address));
        EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
    } else {
        EXPECT_TRUE(newWire().isEmpty());
        EXPECT_EQ(newLog().size(), 1); // the echo alone
        EXPECT_EQ(rig.view.devicesText(), QStringLiteral("None"));
        EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
        // A refused reply does not end the search: the time-out keeps running, so silence after it
        // is still reported.
        EXPECT_TRUE(rig.timeOut.isActive());
    }
    EXPECT_EQ(rig.link.variables().gpibAddress, c.gpibAddress.value_or(0));
}

// The hexadecimal forms all mean 1 × 16 + 14 = 30. Blanks are accepted before the number but not
// after it or behind its sign. NULs at the end are padding, but text behind a NUL spoils the
// reply. The two replies with NULs pass their length, 6 and 7 bytes, because QByteArray would
// otherwise stop at the first NUL and lose the line end as well.
INSTANTIATE_TEST_SUITE_P(
    Replies, AddressReply,
    ::testing::Values(
        AddressCase{"one", "1\r\n", 1, 1}, AddressCase{"thirty", "30\r\n", 30, 30},
        AddressCase{"zero", "0\r\n", {}, 0}, AddressCase{"thirtyOne", "31\r\n", {}, 31},
        AddressCase{"negative", "-4\r\n", {}, -4}, AddressCase{"dollarHex", "$1E\r\n", 30, 30},
        AddressCase{"xHex", "x1E\r\n", 30, 30}, AddressCase{"zeroXHex", "0x1e\r\n", 30, 30},
        AddressCase{"leadingBlank", " 7\r\n", 7, 7}, AddressCase{"plusSign", "+7\r\n", 7, 7},
        AddressCase{"trailingBlank", "7 \r\n", {}, {}},
        AddressCase{"decimalPoint", "7.0\r\n", {}, {}},
        AddressCase{"blankAfterSign", "- 7\r\n", {}, {}},
        AddressCase{"nulPaddingEndsTheText", QByteArray("12\0\0\r\n", 6), 12, 12},
        AddressCase{"textAfterANulIsNoise", QByteArray("12\0zz\r\n", 7), {}, {}},
        AddressCase{"lineBreaksOnly", "\r\n", {}, {}},
        AddressCase{"text", "AR488 GPIB\r\n", {}, {}}),
    [](const ::testing::TestParamInfo<AddressCase>& test) { return test.param.name; });

TEST_F(Search, twoAddressesInSeparateBlocksAreBothAcceptedInTurn) {
    reply("5\r\n");
    reply("7\r\n");
    EXPECT_EQ(newWire(), QByteArray("++addr 5\r\n++addr 7\r\n"));
    EXPECT_EQ(rig.view.devicesText(), QStringLiteral("7"));
}

TEST_F(Search, transmitFailedClearsDeviceReadyAndSendsNothing) {
    reply("5\r\n");
    // Without this check the test could pass on a flag that was never set.
    ASSERT_TRUE(rig.link.variables().deviceReady);
    rig.click(LinkButton::SearchGpib);
    // Counted after the second click, so that its own "++fndl" and log line are not taken for a
    // response to the failure.
    const qsizetype logAfterSearch = rig.view.logLines().size();
    const qsizetype writesAfterSearch = rig.channel.writes().size();
    reply("Transmit failed!\r\n");
    EXPECT_FALSE(rig.link.variables().deviceReady);
    EXPECT_EQ(rig.channel.writes().size(), writesAfterSearch);
    EXPECT_EQ(rig.view.logLines().mid(logAfterSearch),
              QStringList{QStringLiteral("@Transmit failed!#18")});
    EXPECT_TRUE(rig.view.boxes().isEmpty());
}

TEST_F(Search, silenceEndsInTheSearchTimeOutAndTheSearchCanBeRepeated) {
    rig.scheduler.runFor(6000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
    EXPECT_FALSE(rig.timeOut.isActive());
    EXPECT_TRUE(rig.driver.Connected());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AdapterReady);
    rig.click(LinkButton::SearchGpib);
    // One from the fixture, one from the click above.
    EXPECT_EQ(writesOf(rig.channel, "++fndl\r\n").size(), 2);
    EXPECT_TRUE(rig.timeOut.isActive());
}

TEST_F(Search,
       aSearchClickDuringTheAddressPauseSearchesAgainAndTheBranchStillEnablesIdentification) {
    // "++addr 5" goes out at the poll; the click falls in the 30 ms pause after it.
    rig.channel.injectAt(rig.scheduler.now() + 1, "5\r\n");
    // The next multiple of 50 after now, where the test expects the poll: from 120 it is (2 + 1) *
    // 50 = 150. The click then comes at 160, inside the pause that runs from 150 to 180.
    const qint64 poll = (rig.scheduler.now() / 50 + 1) * 50;
    rig.clickAt(poll + 10, LinkButton::SearchGpib);
    rig.scheduler.runFor(150);
    EXPECT_EQ(newWire(), QByteArray("++addr 5\r\n++fndl\r\n"));
    // The address branch resumes after the click has been served, so its ending decides: the
    // button is enabled and the time-out is off, although the second search came later on the
    // wire.
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_FALSE(rig.timeOut.isActive());
}

// A scripted rig in AdapterReady with an address accepted.
class Identification : public Search {
protected:
    // The base constructor has the search under way before this runs. The marks are moved after
    // the reply, so newWire() and newLog() leave out the "++addr 6" exchange and start at the
    // test's own click.
    Identification() {
        reply("6\r\n");
        logBefore = rig.view.logLines().size();
        writesBefore = rig.channel.writes().size();
    }
};

TEST_F(Identification, asksForTheVersionWithThreeSpacedCommandsAndArmsTheTimeOut) {
    rig.click(LinkButton::Is2955);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Identifying);
    EXPECT_EQ(newWire(), QByteArray("++read\r\nVN\r\n++read\r\n"));
    // newWire() joins the writes into one string and would not show whether they went out
    // separately, so their count and times are checked here. The count is asserted first because
    // the lines below index up to 2.
    const auto writes = rig.channel.writes().mid(writesBefore);
    ASSERT_EQ(writes.size(), 3);
    EXPECT_GE(writes[1].time - writes[0].time, 20);
    EXPECT_GE(writes[2].time - writes[1].time, 20);
    EXPECT_EQ(newLog(), QStringList{QStringLiteral("Ver.Firm.?")});
    EXPECT_TRUE(rig.timeOut.isActive());
}

TEST_F(Identification, aPositiveVersionIdentifiesTheInstrument) {
    rig.click(LinkButton::Is2955);
    reply("123\r\n");
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    EXPECT_EQ(rig.view.firmwareCaption(), QStringLiteral("Firmware Version: 123"));
    EXPECT_EQ(rig.view.firmwareColour(), FirmwareColour::Green);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
    EXPECT_TRUE(rig.link.variables().deviceReady);
    EXPECT_EQ(rig.link.variables().firmwareVersion, 123);
    // The first new line is the "Ver.Firm.?" of the query, so it is skipped.
    EXPECT_EQ(newLog().mid(1),
              (QStringList{QStringLiteral("@123#5"), QStringLiteral("Firmware ver.: 123")}));
}

// A number is stored even when it is refused for not being positive: "$FFFFFFFF" fills all 32
// bits, which reads as -1 in a qint32. Text stores nothing, so the variable keeps its initial 0.
struct VersionCase {
    const char* name;
    QByteArray reply;
    qint32 firmwareVersion; // afterwards
};

class RejectedVersion : public Identification, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RejectedVersion, isLoggedButDoesNotIdentifyTheInstrument) {
    const VersionCase& c = GetParam();
    rig.click(LinkButton::Is2955);
    reply(c.reply);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Identifying);
    EXPECT_EQ(rig.link.variables().firmwareVersion, c.firmwareVersion);
    EXPECT_EQ(rig.view.logLines().last(),
              QStringLiteral("Firmware ver.: ") + QString::fromLatin1(c.reply).remove("\r\n"));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Read));
    EXPECT_EQ(rig.view.firmwareCaption(), QStringLiteral("Firmware version"));
}

INSTANTIATE_TEST_SUITE_P(Replies, RejectedVersion,
                         ::testing::Values(VersionCase{"zero", "0\r\n", 0},
                                           VersionCase{"negative", "-3\r\n", -3},
                                           VersionCase{"text", "V2.13\r\n", 0},
                                           VersionCase{"negativeHex", "$FFFFFFFF\r\n", -1}),
                         [](const ::testing::TestParamInfo<VersionCase>& test) {
                             return test.param.name;
                         });

// Text leaves the stored number alone, so after "NO DEVICE" it is still the positive 123 of the
// first session. Acceptance must therefore rest on the reply just parsed; a test of the stored
// number alone would identify the instrument wrongly.
TEST_F(Identification, aTextReplyIsNotAcceptedEvenAfterAnEarlierIdentification) {
    rig.click(LinkButton::Is2955);
    reply("123\r\n");
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    rig.click(LinkButton::Open); // Close
    linktest::scriptedToAdapterReady(rig);
    reply("6\r\n");
    rig.click(LinkButton::Is2955);
    reply("NO DEVICE\r\n");

    EXPECT_EQ(rig.link.variables().linkState, LinkState::Identifying);
    // After a close and a new open the caption has a capital V, unlike the "Firmware version" that
    // RejectedVersion expects in a first session.
    EXPECT_EQ(rig.view.firmwareCaption(), QStringLiteral("Firmware Version"));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Read));
    // The earlier number is kept but vouches for nothing.
    EXPECT_EQ(rig.link.variables().firmwareVersion, 123);
}

TEST_F(Identification, silenceEndsInItsTimeOutAndALateReplyStillIdentifies) {
    rig.click(LinkButton::Is2955);
    rig.scheduler.runFor(6000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kIdentifyTimeOut});
    EXPECT_FALSE(rig.timeOut.isActive());
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Identifying);
    // Search and identification do nothing until the port is opened again.
    const qsizetype writes = rig.channel.writes().size();
    // Both clicks need AdapterReady, and the time-out has left the state at Identifying. That same
    // state is why the late reply below is still taken as a version.
    rig.click(LinkButton::SearchGpib);
    rig.click(LinkButton::Is2955);
    EXPECT_EQ(rig.channel.writes().size(), writes);

    reply("123\r\n");
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
}

TEST_F(Identification, aReplyWhileTheTimeOutBoxIsOpenStillIdentifies) {
    rig.view.setModalDuration(2000);
    rig.click(LinkButton::Is2955);
    const qint64 clicked = rig.scheduler.now();
    rig.channel.injectAt(clicked + 5700, "123\r\n");
    rig.scheduler.runFor(8000);
    ASSERT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kIdentifyTimeOut});
    // These checks prove that the reply fell inside the box's 2000 ms. It arrives at 5700 after
    // the click and the 50 ms poll fetches it by 5750, so the box has to open before 5700 and
    // close after 5750. Should the time-out change, they fail rather than let the test pass
    // without testing the overlap.
    const qint64 shown = rig.view.boxes()[0].time;
    ASSERT_LT(shown, clicked + 5700);
    ASSERT_GT(shown + 2000, clicked + 5750);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
}

TEST(ClicksInOtherStates, searchAndIdentificationDoNothingOutsideAdapterReady) {
    LinkRig rig;
    // Search is enabled by the open, but the adapter has not answered yet.
    rig.click(LinkButton::Open);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
    const qsizetype writes = rig.channel.writes().size();
    const QStringList log = rig.view.logLines();
    // The handlers are called directly, so whether a button is enabled plays no part and the link
    // state alone has to hold them back.
    rig.link.btnSearchGPIBClick();
    rig.link.btnIs2955Click();
    rig.link.btnReadClick();
    EXPECT_EQ(rig.channel.writes().size(), writes);
    EXPECT_EQ(rig.view.logLines(), log);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::AwaitingAdapter);
}

} // namespace
