// The search and the identification with the stock AR488 firmware, whose
// bare "++fndl" finds nothing, and with a device address the user types.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using linktest::kSearchTimeOut;
using linktest::scriptedAdapter;
using linktest::SearchUnderWay;
using Kind = RecordingView::BoxKind;

const QString kCannotSearch =
    QStringLiteral("This adapter cannot search the GPIB bus. Type the instrument's GPIB address "
                   "(1 to 30) into GPIB Devices and click Marconi 2955 ?");

class StockSearch : public SearchUnderWay {
protected:
    // Firmware 0.52.17 and later: the bare search wants an argument.
    void missingParameter() {
        reply("Missing parameter\r\n");
        ASSERT_EQ(newWire(), QByteArray("++fndl all\r\n"));
        writesBefore = rig.channel.writes().size();
    }
    // The identification's commands from the click on, as one byte string.
    QByteArray identificationWire() {
        writesBefore = rig.channel.writes().size();
        rig.click(LinkButton::Is2955);
        return newWire();
    }
};

struct ListCase {
    const char* name;
    QList<QByteArray> blocks; // the list reply, as the polls cut it
    QStringList offered;      // the addresses offered in GPIB Devices
    qint32 addressed;
};

class ListenerList : public StockSearch, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListenerList, addressesTheFirstListenerAndOffersThemAll) {
    const ListCase& c = GetParam();
    missingParameter();
    for (const QByteArray& block : c.blocks)
        reply(block);

    const QByteArray address = QByteArray::number(c.addressed);
    EXPECT_EQ(newWire(), "++addr " + address + "\r\n");
    EXPECT_EQ(rig.view.logLines().last(), "Set addr. GPIB to " + QString::fromLatin1(address));
    EXPECT_EQ(rig.view.devicesText(), QString::fromLatin1(address));
    EXPECT_EQ(rig.view.devicesList(), c.offered);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_FALSE(rig.timeOut.isActive());
    EXPECT_EQ(rig.link.variables().gpibAddress, c.addressed);
    EXPECT_TRUE(rig.link.variables().deviceReady);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListenerList,
    ::testing::Values(ListCase{"oneListener", {"6\r\n"}, {}, 6},
                      // As the firmware sends it: the line end 116 ms after the address.
                      ListCase{"oneListenerCutByAPoll", {"6", "\r\n"}, {}, 6},
                      ListCase{"twoListeners", {"6,12\r\n"}, {"6", "12"}, 6},
                      ListCase{
                          "aSecondaryAddressCountsByItsPrimary", {"6:96,12\r\n"}, {"6", "12"}, 6},
                      ListCase{"aLineBeforeTheListIsNotTheList", {"hello\r\n", "9\r\n"}, {}, 9}),
    [](const ::testing::TestParamInfo<ListCase>& test) { return test.param.name; });

TEST_F(StockSearch, anEmptyListSaysAtOnceThatNoDeviceWasFound) {
    missingParameter();
    reply("\r\n");
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
    EXPECT_TRUE(newWire().isEmpty());
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_FALSE(rig.timeOut.isActive());
    rig.scheduler.runFor(10'000);
    EXPECT_EQ(rig.view.boxes().size(), 1);
}

TEST_F(StockSearch, aSearchThatNobodyAnswersSaysSoAtOnce) {
    missingParameter();
    reply("Transmit failed!\r\n\r\n");
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
    EXPECT_FALSE(rig.link.variables().deviceReady);
    EXPECT_FALSE(rig.timeOut.isActive());
}

TEST_F(StockSearch, noListAtAllEndsInTheSearchTimeOut) {
    missingParameter();
    rig.scheduler.runFor(6000);
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
}

TEST_F(StockSearch, theIdentificationAfterAListRestoresTheAdaptersReadTimeOut) {
    missingParameter();
    reply("6\r\n");
    // "++addr 6" went with the list; the bare search shortened the read time-out.
    EXPECT_EQ(identificationWire(), QByteArray("++read_tmo_ms 100\r\n++read\r\nVN\r\n++read\r\n"));
    // Only once: a second search without "Missing parameter" changes nothing.
}

TEST_F(StockSearch, anAdapterThatCannotSearchAsksForTheAddressAndLetsTheUserGoOn) {
    reply("Unrecognized command\r\n");
    EXPECT_EQ(rig.view.logLines().last(), kCannotSearch);
    // "None" names no device: the identification waits for an address.
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_TRUE(newWire().isEmpty());
    // The search is over: no time-out comes.
    rig.scheduler.runFor(10'000);
    EXPECT_TRUE(rig.view.boxes().isEmpty());

    rig.typeDevices(QStringLiteral("9"));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
    EXPECT_EQ(identificationWire(), QByteArray("++addr 9\r\n++read\r\nVN\r\n++read\r\n"));
    EXPECT_EQ(rig.link.variables().gpibAddress, 9);
    EXPECT_TRUE(rig.link.variables().deviceReady);
}

TEST_F(StockSearch, theFirmwaresWordsOutsideASearchAreNoAnswer) {
    reply("6\r\n");
    writesBefore = rig.channel.writes().size();
    reply("Missing parameter\r\nUnrecognized command\r\n");
    EXPECT_TRUE(newWire().isEmpty());
    EXPECT_NE(rig.view.logLines().last(), kCannotSearch);
}

struct TypedCase {
    const char* name;
    QString typed;
    bool identifiable;
    // What a click on "Marconi 2955 ?" sends first: the address; nothing
    // where the button is disabled.
    std::optional<QByteArray> addressing;
};

// After a search found device 6, the user types into GPIB Devices: the box is
// what is asked, through the original firmware and the stock one alike.
class TypedAddress : public ::testing::TestWithParam<std::tuple<sim::AdapterFirmware, TypedCase>> {
};

TEST_P(TypedAddress, enablesTheIdentificationOnlyForAnAddressAndSendsItThere) {
    const auto& [firmware, c] = GetParam();
    sim::SimConfig config;
    config.adapterFirmware = firmware;
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_EQ(rig.view.devicesText(), QStringLiteral("6"));
    rig.typeDevices(c.typed);
    EXPECT_EQ(rig.view.isEnabled(LinkButton::Is2955), c.identifiable);

    const qsizetype writesBefore = rig.channel.writes().size();
    rig.click(LinkButton::Is2955);
    const QByteArray wire = linktest::wireFrom(rig.channel, writesBefore);
    // The stock firmware's bare search shortened its read time-out, which
    // the identification sets again.
    const QByteArray readTimeOut =
        firmware == sim::AdapterFirmware::Stock053 ? "++read_tmo_ms 100\r\n" : "";
    EXPECT_EQ(wire, c.addressing ? *c.addressing + readTimeOut + "++read\r\nVN\r\n++read\r\n"
                                 : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedAddress,
    ::testing::Combine(::testing::Values(sim::AdapterFirmware::Original,
                                         sim::AdapterFirmware::Stock053),
                       ::testing::Values(TypedCase{"theFoundAddress", "6", true, QByteArray()},
                                         TypedCase{"anotherAddress", "12", true, "++addr 12\r\n"},
                                         TypedCase{"aBlankAfterIt", "12 ", true, "++addr 12\r\n"},
                                         TypedCase{"hex", "$1E", true, "++addr 30\r\n"},
                                         TypedCase{"outsideTheBus", "31", false, std::nullopt},
                                         TypedCase{"zero", "0", false, std::nullopt},
                                         TypedCase{"letters", "6abc", false, std::nullopt},
                                         TypedCase{"nothing", "", false, std::nullopt})),
    [](const ::testing::TestParamInfo<TypedAddress::ParamType>& test) {
        const bool original = std::get<0>(test.param) == sim::AdapterFirmware::Original;
        return std::string(original ? "original_" : "stock053_") + std::get<1>(test.param).name;
    });

TEST(TypedAddress, withoutASearchEnablesTheIdentificationOnlyForAnAddressOnTheBus) {
    LinkRig rig(scriptedAdapter());
    linktest::scriptedToAdapterReady(rig);
    ASSERT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("31"), QStringLiteral("x")}) {
        rig.typeDevices(text);
        EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955)) << text.toStdString();
    }
    rig.typeDevices(QStringLiteral("12"));
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Is2955));
}

} // namespace
