// The real window against a Prologix GPIB-USB controller (and a compatible)
// on the simulator's pseudo-terminal: set up without a write to its EEPROM,
// no search but the address typed, a quick read saved as BIN. And an AR488
// whose version text was changed to a Prologix's stays an AR488.
#include "FaultWindow.h"
#include "SaveDialogAnswer.h"
#include "SimImage.h"
#include "TestWaits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using guitest::kFaultPatience;
using guitest::waitUntil;

// Serves twice: as the version line of a simulated Prologix, and as the borrowed answer of the
// renamed AR488s further down.
const QByteArray kPrologixText = "Prologix GPIB-USB Controller version 6.107";
const QByteArray kCompatibleText = "GPIB-USB Version 6.00";
// Not the simulator's default image: the file is what the test compares with.
constexpr quint64 kImageSeed = 7;

// What the window sends from Open until the adapter is ready.
const QByteArray kPrologixOpen = "\r++ver\r\n++ver real\r\n++savecfg 0\r\n++mode 1\r\n++auto 0\r\n"
                                 "++eos 0\r\n++read_tmo_ms 100\r\n";
// Both sequences begin with the same two queries and part after "++ver real": the Prologix gets
// "++savecfg 0" next, the AR488 "++eor 2". The answers to the queries must therefore decide which
// way the set-up goes.
const QByteArray kAr488Open =
    "\r++ver\r\n++ver real\r\n++eor 2\r\n++auto 1\r\n++read_tmo_ms 100\r\n";

// The log line is compared whole, so a change of wording in the window needs the same change here.
const QString kCannotSearch =
    QStringLiteral("This adapter cannot search the GPIB bus. Type the instrument's GPIB address "
                   "(1 to 30) into GPIB Devices and click Marconi 2955 ?");
const QString kPrologixSetUp = QStringLiteral("Send: savecfg 0 / mode 1 / auto 0 / eos 0");
const QString kVerified =
    QStringLiteral("EEPROM readed... Verified: every address gave the same value twice.");

class AdapterWindow : public guitest::FaultWindow {
protected:
    QComboBox* devices() const { return find<QComboBox>("cbDevices"); }
};

// A controller, and how it meets the "++ver real" it does not know.
struct Controller {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    sim::UnknownCommand unknownCommand;
    QByteArray versionLine;
};

const Controller kControllers[] = {
    {"prologixSilent", sim::UnknownCommand::Silent, kPrologixText},
    {"prologixUnrecognized", sim::UnknownCommand::Unrecognized, kPrologixText},
    {"compatibleUnrecognized", sim::UnknownCommand::Unrecognized, kCompatibleText},
};

class PrologixWindow : public AdapterWindow, public ::testing::WithParamInterface<Controller> {
protected:
    // Writes the image to a file, loads it back and gives it to the simulator. The file stays in
    // the test's directory, where the save test compares with it. A failed ASSERT here ends only
    // this helper, not the test that called it.
    void startController() {
        QFile file(imagePath());
        // NewOnly fails if the file is already there, so a second call in one test is reported and
        // does not replace the image being compared with.
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
        file.write(sim::generateImage(kImageSeed));
        // The file must be closed before it is loaded by name, or bytes still in its buffer would
        // be missing.
        file.close();
        const std::optional<QByteArray> image = sim::loadImageFile(imagePath());
        ASSERT_TRUE(image);
        sim::SimConfig config;
        config.adapterFirmware = sim::AdapterFirmware::Prologix;
        config.unknownCommand = GetParam().unknownCommand;
        config.versionLine = GetParam().versionLine;
        config.image = *image;
        startAdapter(config);
    }
    QString imagePath() const { return directory.filePath(QStringLiteral("eeprom.bin")); }
    // Gives an empty array when the file cannot be opened, so a caller must check the size before
    // it trusts a comparison.
    QByteArray imageFileBytes() const {
        QFile file(imagePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(PrologixWindow, openNamesTheControllerAndTurnsSavingOffBeforeAnySetting) {
    startController();
    openToAdapterReady();

    // The comparison covers the order as well: "++savecfg 0" has to come before the mode, auto,
    // eos and time-out settings.
    EXPECT_EQ(wireOfAtLeast(kPrologixOpen.size()).toStdString(), kPrologixOpen.toStdString());
    const QStringList log = logLines();
    const qsizetype named = log.indexOf(QStringLiteral("A Prologix controller: ") +
                                        QString::fromLatin1(GetParam().versionLine));
    // indexOf gives -1 when the line is missing; stopping here keeps the index below valid and
    // prints the whole log.
    ASSERT_GE(named, 0) << log.join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(named + 1, log.size());
    EXPECT_EQ(log[named + 1], kPrologixSetUp);
    // The simulator counts configuration writes itself, so this holds whatever the commands on the
    // wire look like.
    EXPECT_EQ(host->counters().configWrites, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_P(PrologixWindow, searchSaysItCannotAndTheTypedAddressIdentifiesTheInstrument) {
    startController();
    openToAdapterReady();
    click("btnSearchGPIB");
    EXPECT_EQ(logLines().last(), kCannotSearch);
    // The identify button stays off after the refused search; it is the typed address that opens
    // the way on.
    EXPECT_FALSE(find("btnIs2955")->isEnabled());

    identifyAtTypedAddress(QStringLiteral("6"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Set addr. GPIB to 6")));
    EXPECT_EQ(find<QLabel>("lblFV")->text(), QStringLiteral("Firmware Version: 213"));
    // "++fndl" is what the search sends to an AR488, so its absence shows that the refusal came
    // without trying the bus.
    EXPECT_FALSE(wire().contains("++fndl"));
    EXPECT_EQ(host->counters().configWrites, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_P(PrologixWindow, aQuickReadGivesTheImageFileAndSaveBinWritesItWithoutAConfigurationWrite) {
    startController();
    openToAdapterReady();
    click("btnSearchGPIB");
    identifyAtTypedAddress(QStringLiteral("6"));
    find<QCheckBox>("chkQuickRead")->setChecked(true);
    click("btnRead");

    // The click returns only when the read is over, so the document can be checked at once without
    // a wait.
    ASSERT_TRUE(window->link().document().complete());
    expectImageRead(image::kImageSize);
    EXPECT_EQ(boxes.texts(), QStringList{kVerified});

    const QString saved = directory.filePath(QStringLiteral("saved.bin"));
    // Must exist before the click, because the dialog runs inside it and nothing after that line
    // could answer it.
    guitest::SaveDialogAnswer answer(saved);
    click("btnSaveBin");
    EXPECT_EQ(answer.dialogsSeen(), 1);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = imageFileBytes();
    // A reference file that could not be read would give an empty array; the size check keeps two
    // empty arrays from passing as equal.
    ASSERT_EQ(expected.size(), image::kImageSize);
    EXPECT_EQ(file.readAll(), expected);
    // Still the one box from the read: a save that succeeds adds no notice.
    EXPECT_EQ(boxes.texts(), QStringList{kVerified});

    EXPECT_EQ(host->counters().configWrites, 0);
    // One "++savecfg" is the one sent at Open; neither the read nor the save may send another.
    EXPECT_EQ(wire().count("++savecfg"), 1);
}

// The paced read through a Prologix: each pass fetches its reply with "++read
// 10", which ends at the instrument's line feed; the window is closed a few
// addresses in, which stops the read.
TEST_P(PrologixWindow, aPacedReadFetchesEachReplyToItsLineFeedAndStoresItsByte) {
    constexpr int kAddresses = 6;
    startController();
    openToAdapterReady();
    click("btnSearchGPIB");
    identifyAtTypedAddress(QStringLiteral("6"));

    // The click on Read does not return until the read ends, so the window has to be closed from a
    // timer that fires while the read runs.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (addressesRead() < kAddresses)
            return;
        closer.stop();
        window->close();
    });
    closer.start(std::chrono::milliseconds(10));
    click("btnRead");

    // Taken after the read has stopped. It can be above 6, since the timer looks only every 10 ms
    // and more addresses may finish in between, so the checks below use this count and not
    // kAddresses.
    const int read = addressesRead();
    EXPECT_GE(read, kAddresses);
    expectImageRead(read);
    const QByteArray bytes = wire();
    // For i = 0 the wire must hold "PE" with the first address and then "++read 10", each with its
    // line end; i = 1 asks for the next address, and so on up to the last one stored.
    for (int i = 0; i < read; ++i) {
        const QByteArray pass =
            "PE" + QByteArray::number(image::kFirstAddress + i) + "\r\n++read 10\r\n";
        EXPECT_TRUE(bytes.contains(pass)) << pass.toStdString();
    }
    // The bare form has no terminator to stop at. The search is over the whole wire, so the
    // replies fetched while identifying are covered too.
    EXPECT_FALSE(bytes.contains("++read\r\n"));
    EXPECT_EQ(host->counters().configWrites, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Controllers, PrologixWindow, ::testing::ValuesIn(kControllers),
                         [](const ::testing::TestParamInfo<Controller>& test) {
                             // The names replace GoogleTest's running numbers, so a failure tells
                             // which controller it was.
                             return test.param.name;
                         });

// An AR488 whose owner made "++ver" answer as a Prologix does, so that other
// tools take it.
struct RenamedAr488 {
    const char* name;
    // Two firmwares are tried because the set-up must see through the borrowed version text on
    // both.
    sim::AdapterFirmware firmware;
};

const RenamedAr488 kRenamed[] = {
    {"stock053", sim::AdapterFirmware::Stock053},
    {"original", sim::AdapterFirmware::Original},
};

class RenamedAr488Window : public AdapterWindow,
                           public ::testing::WithParamInterface<RenamedAr488> {};

// The version line is a Prologix's to the letter, yet the AR488 sequence must go out, and the bus
// search, refused to a Prologix, must work.
TEST_P(RenamedAr488Window, isSetUpSearchedAndIdentifiedAsTheAr488ItIs) {
    sim::SimConfig config;
    config.adapterFirmware = GetParam().firmware;
    config.versionLine = kPrologixText;
    startAdapter(config);
    openToAdapterReady();
    EXPECT_EQ(wireOfAtLeast(kAr488Open.size()).toStdString(), kAr488Open.toStdString());
    EXPECT_TRUE(logLines().contains(QStringLiteral("An AR488 that answers its version as \"") +
                                    QString::fromLatin1(kPrologixText) + QLatin1Char('"')));

    // No address is typed here, so the 6 in the device box below can only come from the search.
    searchAndIdentify();
    EXPECT_EQ(devices()->currentText(), QStringLiteral("6"));
    EXPECT_EQ(find<QLabel>("lblFV")->text(), QStringLiteral("Firmware Version: 213"));
    // "++savecfg" belongs to the Prologix set-up; one on this wire would mean that the adapter was
    // mistaken for its version text.
    EXPECT_FALSE(wire().contains("++savecfg"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Firmware, RenamedAr488Window, ::testing::ValuesIn(kRenamed),
                         [](const ::testing::TestParamInfo<RenamedAr488>& test) {
                             return test.param.name;
                         });

} // namespace
