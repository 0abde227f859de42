// What a completed read leaves behind: an image that stays saveable, and the
// reading again of single addresses that a verifying reader asks for.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr std::initializer_list<LinkButton> kSaveButtons{LinkButton::SaveBin, LinkButton::SaveHex,
                                                         LinkButton::SaveCsv};

// Starts each test with a whole EEPROM read behind it. The steps of SetUp build on one another:
// the adapter must be ready before the search, and the instrument identified before the read.
class CompletedRead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.openToAdapterReady());
        ASSERT_TRUE(rig.searchUntilAddressed());
        ASSERT_TRUE(rig.identify());
        ASSERT_TRUE(rig.readWholeEeprom());
        ASSERT_TRUE(rig.link.document().complete());
        // A copy for comparison, so later steps that change the document would be noticed.
        image = rig.link.document().values();
    }
    bool savesEnabled() const {
        for (LinkButton button : kSaveButtons) {
            if (!rig.view.isEnabled(button))
                return false;
        }
        return true;
    }
    qint32 instrumentByte(qint32 address) const {
        // The index counts from the first EEPROM address, so 0xF123 gives 0x123. The cast to an
        // unsigned byte keeps 0xFF at 255 where a signed char would turn it into -1.
        return static_cast<quint8>(rig.adapter.image()[address - image::kFirstAddress]);
    }

    LinkRig rig;
    image::EepromImage image{};
};

TEST_F(CompletedRead, staysSaveableThroughCloseOpenSearchAndIdentification) {
    rig.click(LinkButton::Open); // Close
    EXPECT_TRUE(savesEnabled());
    ASSERT_TRUE(rig.openToAdapterReady());
    EXPECT_TRUE(savesEnabled());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    EXPECT_TRUE(savesEnabled());
    EXPECT_TRUE(rig.link.document().complete());
    EXPECT_EQ(rig.link.document().values(), image);

    // Only a new read takes the image away, from its start.
    bool completeDuringRead = true;
    // Both flags start as true, the opposite of what is expected, so the test also fails if the
    // scheduled check does not run.
    bool savesEnabledDuringRead = true;
    rig.scheduler.after(1000, [&] {
        completeDuringRead = rig.link.document().complete();
        savesEnabledDuringRead = savesEnabled();
    });
    // The click keeps the scheduler running while it reads, so the check set for 1000 ms ahead
    // runs before the click returns.
    rig.click(LinkButton::Read);
    EXPECT_FALSE(completeDuringRead);
    EXPECT_FALSE(savesEnabledDuringRead);
}

TEST_F(CompletedRead, isUnsavedUntilASaveAndAgainAfterTheNextRead) {
    EXPECT_TRUE(rig.link.document().unsaved());
    rig.link.document().markSaved();
    EXPECT_FALSE(rig.link.document().unsaved());
    rig.click(LinkButton::Open); // Close
    EXPECT_FALSE(rig.link.document().unsaved());

    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    // Starts as true so that the check has to run and find the mark still cleared: a read under
    // way does not make the document unsaved, but its completion does.
    bool unsavedDuringRead = true;
    rig.scheduler.after(1000, [&] { unsavedDuringRead = rig.link.document().unsaved(); });
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_FALSE(unsavedDuringRead);
    EXPECT_TRUE(rig.link.document().unsaved());
}

TEST_F(CompletedRead, staysSaveableWhenTheAdapterVanishesAndTheOpenTimesOut) {
    rig.channel.vanish();
    rig.scheduler.runFor(10'000);
    rig.click(LinkButton::Open); // Close
    rig.click(LinkButton::Open); // cannot open the vanished device
    EXPECT_TRUE(savesEnabled());
    EXPECT_EQ(rig.link.document().values(), image);
    EXPECT_TRUE(rig.link.document().complete());
}

// The values of the passes that got one, in order.
QList<qint32> valuesOf(const QList<verification::Ask>& asks) {
    QList<qint32> values;
    for (const verification::Ask& ask : asks) {
        // A pass without a value adds nothing, so comparing with a full list of expected values
        // also fails when some pass got no reply.
        if (ask.value)
            values.append(*ask.value);
    }
    return values;
}

TEST_F(CompletedRead, readingAddressesAgainGivesEachPasssValueAndLeavesTheImage) {
    // Last address, first, one between, and the first again: this shows that the request is
    // neither sorted nor stripped of duplicates.
    const QList<qint32> addresses{0xF7FF, 0xF000, 0xF123, 0xF000};
    const std::optional<QList<verification::Ask>> again =
        rig.link.readEach(addresses, ReadChoice::PacedWholeValues);
    ASSERT_TRUE(again);
    QList<qint32> expected;
    for (qint32 address : addresses)
        expected.append(instrumentByte(address));
    EXPECT_EQ(valuesOf(*again), expected);
    EXPECT_EQ(rig.link.document().values(), image);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::Idle);
    EXPECT_TRUE(rig.link.document().complete());

    // The passes went in the order asked.
    QList<QByteArray> lastCommands;
    // The fixture's own whole read has already written its PE commands to this channel, so only
    // the last four belong to the passes asked for here. PE takes the address in decimal: 0xF7FF
    // is 63487.
    for (const auto& write : rig.channel.writes()) {
        if (write.bytes.startsWith("PE"))
            lastCommands.append(write.bytes);
    }
    EXPECT_EQ(lastCommands.mid(lastCommands.size() - 4),
              (QList<QByteArray>{"PE63487\r\n", "PE61440\r\n", "PE61731\r\n", "PE61440\r\n"}));
}

TEST_F(CompletedRead, readingAgainRefusesAddressesOutsideTheEepromAndAClosedPort) {
    // One past the last address, 0xF7FF; the next line tries one before the first, 0xF000.
    EXPECT_FALSE(rig.link.readEach({0xF800}, ReadChoice::PacedWholeValues));
    EXPECT_FALSE(rig.link.readEach({0xEFFF}, ReadChoice::PacedWholeValues));
    rig.click(LinkButton::Open); // Close
    // The address is valid this time, so the refusal comes from the closed port.
    EXPECT_FALSE(rig.link.readEach({0xF000}, ReadChoice::PacedWholeValues));
}

TEST(ReadEach, needsTheInstrumentIdentifiedOrAReadCompleted) {
    LinkRig rig;
    ASSERT_TRUE(rig.openToAdapterReady());
    EXPECT_FALSE(rig.link.readEach({0xF000}, ReadChoice::PacedWholeValues));
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    const std::optional<QList<verification::Ask>> again =
        rig.link.readEach({0xF001}, ReadChoice::PacedWholeValues);
    ASSERT_TRUE(again);
    EXPECT_EQ(valuesOf(*again), QList<qint32>{static_cast<quint8>(rig.adapter.image()[1])});
    // Reading again puts the link back in the state it was in: InstrumentReady here, but Idle
    // after a completed read.
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
}

} // namespace
