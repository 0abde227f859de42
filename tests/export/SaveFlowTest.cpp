/*
 * Drives image::SaveFlow through clicks on its three save buttons and checks the messages, the
 * dialog's fields and the bytes on disk afterwards. A test first queues answers in the scripted
 * dialog, a path or std::nullopt for a cancel, and then clicks, using one answer per click. The
 * clicks of one test share the dialog, so what one save leaves in it is seen by the next. The
 * parameterized tests run once per button, and their expectations part where a CSV save behaves
 * unlike a BIN or HEX one.
 */
#include "SaveFlow.h"
#include "SaveDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using image::EepromImage;

namespace {

const QString kExistsError = QStringLiteral("error: File already exists. Cannot overwrite.");

} // namespace

// The save flow with a scripted dialog user, on real files in a temporary folder.
class SaveFlowTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList filesInFolder() const {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    ScriptedSaveDialog m_dialog;
    RecordedMessages m_messages;
    // Must stay below the dialog and the messages: members are built in the order of their
    // declaration, and the flow takes both in its constructor.
    image::SaveFlow m_flow{m_dialog, m_messages};
    const EepromImage m_image = seededImage(2955);
};

class EachButton : public SaveFlowTest, public testing::WithParamInterface<SaveButton> {
protected:
    QString fileName(const QString& stem) const { return stem + "." + extensionOf(GetParam()); }
    // Speaks of a file that could not be created. An existing file or a 260-unit path leaves the
    // name in the dialog for BIN and HEX as well.
    bool clearsFileNameOnFailure() const { return GetParam() != SaveButton::Csv; }
};

INSTANTIATE_TEST_SUITE_P(SaveButtons, EachButton,
                         testing::Values(SaveButton::Bin, SaveButton::Hex, SaveButton::Csv),
                         testing::PrintToStringParamName());

TEST_F(SaveFlowTest, everyClickGivesTheDialogItsButtonsFilterAndExtension) {
    for (int i = 0; i < 4; ++i)
        m_dialog.answer(std::nullopt);
    clickSave(m_flow, SaveButton::Bin, m_image);
    clickSave(m_flow, SaveButton::Hex, m_image);
    clickSave(m_flow, SaveButton::Csv, m_image);
    // The return to BIN after CSV shows that filter and extension are set anew on a click and do
    // not stay from the one before.
    clickSave(m_flow, SaveButton::Bin, m_image);

    const std::vector<DialogState>& shown = m_dialog.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].Filter, "Bin file|*.bin");
    EXPECT_EQ(shown[0].DefaultExt, "bin");
    EXPECT_EQ(shown[1].Filter, "Hex Intel file|*.hex");
    EXPECT_EQ(shown[1].DefaultExt, "hex");
    EXPECT_EQ(shown[2].Filter, "CSV file|*.csv");
    EXPECT_EQ(shown[2].DefaultExt, "csv");
    EXPECT_EQ(shown[3].Filter, "Bin file|*.bin");
    EXPECT_EQ(shown[3].DefaultExt, "bin");
}

TEST_P(EachButton, cancelledWritesNothingAndKeepsTheDialogState) {
    m_dialog.InitialDir = m_dir.path();
    m_dialog.FileName = path("earlier.bin");
    m_dialog.answer(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);

    // Only BIN and HEX say so; a cancelled CSV save is silent.
    const QStringList expected =
        GetParam() == SaveButton::Csv ? QStringList{} : QStringList{"info: Cancelled"};
    EXPECT_EQ(m_messages.seen(), expected);
    EXPECT_EQ(m_dialog.InitialDir, m_dir.path());
    EXPECT_EQ(m_dialog.FileName, path("earlier.bin"));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_P(EachButton, savesTheImageAndClearsTheNameForTheNextDialog) {
    m_dialog.answer(path(fileName("eeprom")));
    m_dialog.answer(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);

    // Checked before the second click, whose cancel adds "info: Cancelled" for BIN and HEX.
    EXPECT_EQ(m_messages.seen(), QStringList{});
    EXPECT_EQ(readFile(path(fileName("eeprom"))), fileContentFor(GetParam(), m_image));
    EXPECT_EQ(m_dialog.FileName, "");
    EXPECT_EQ(m_dialog.InitialDir, m_dir.path());

    // The next dialog opens in the same folder with an empty name field.
    clickSave(m_flow, GetParam(), m_image);
    ASSERT_EQ(m_dialog.shown().size(), 2u);
    EXPECT_EQ(m_dialog.shown()[1].InitialDir, m_dir.path());
    EXPECT_EQ(m_dialog.shown()[1].FileName, "");
}

TEST_P(EachButton, refusesAnExistingFileAndTheNextDialogOffersItAgain) {
    const QString existing = path(fileName("existing"));
    writeFile(existing, "calibration of another instrument");
    m_dialog.answer(existing);
    clickSave(m_flow, GetParam(), m_image);

    // The text already ends in ".", so the display adds none.
    EXPECT_EQ(m_messages.seen(), QStringList{kExistsError});
    EXPECT_EQ(readFile(existing), "calibration of another instrument");
    EXPECT_EQ(m_dialog.FileName, existing);
    EXPECT_EQ(m_dialog.InitialDir, m_dir.path());

    // Another button's dialog opens in that folder with that name.
    const SaveButton other = GetParam() == SaveButton::Bin ? SaveButton::Csv : SaveButton::Bin;
    m_dialog.answer(std::nullopt);
    clickSave(m_flow, other, m_image);
    ASSERT_EQ(m_dialog.shown().size(), 2u);
    EXPECT_EQ(m_dialog.shown()[1].InitialDir, m_dir.path());
    EXPECT_EQ(m_dialog.shown()[1].FileName, existing);
}

TEST_P(EachButton, refusesALinkToAnExistingFileAndLeavesTheFileUntouched) {
    writeFile(path("real.dat"), "kept");
    // Without the link the save would simply create a new file, so the test stops here if the link
    // cannot be made.
    ASSERT_TRUE(QFile::link(path("real.dat"), path(fileName("link"))));
    m_dialog.answer(path(fileName("link")));
    clickSave(m_flow, GetParam(), m_image);
    EXPECT_EQ(m_messages.seen(), QStringList{kExistsError});
    EXPECT_EQ(readFile(path("real.dat")), "kept");
}

// QFileInfo::exists follows links and answers false for a dangling one, so a flow relying on it
// alone could go on to create target.dat through the link.
TEST_P(EachButton, refusesALinkThatLeadsNowhereWithoutCreatingItsTarget) {
    ASSERT_TRUE(QFile::link(path("target.dat"), path(fileName("dangling"))));
    m_dialog.answer(path(fileName("dangling")));
    clickSave(m_flow, GetParam(), m_image);
    EXPECT_EQ(m_messages.seen(), QStringList{kExistsError});
    EXPECT_FALSE(QFileInfo::exists(path("target.dat")));
    EXPECT_EQ(m_dialog.FileName, path(fileName("dangling")));
}

// Someone else creates the file right after the existence test has found nothing.
class RacingSaveFlow : public image::SaveFlow {
public:
    using SaveFlow::SaveFlow;
    mutable int m_checks = 0;

protected:
    bool fileExists(const QString& path) const override {
        // The real answer is taken before the file is written and returned after it, so the flow
        // goes on with an outdated "no". Writing first would only repeat the test with an existing
        // file.
        const bool exists = SaveFlow::fileExists(path);
        ++m_checks;
        writeFile(path, "written by someone else meanwhile");
        return exists;
    }
};

TEST_P(EachButton, neverOverwritesAFileCreatedBetweenTheCheckAndTheCreation) {
    RacingSaveFlow flow(m_dialog, m_messages);
    m_dialog.answer(path(fileName("raced")));
    clickSave(flow, GetParam(), m_image);

    // A single check means that the refusal came from the creation itself: that check had answered
    // false, and a second one would have found the file.
    EXPECT_EQ(flow.m_checks, 1);
    EXPECT_EQ(m_messages.seen(), QStringList{kExistsError});
    EXPECT_EQ(readFile(path(fileName("raced"))), "written by someone else meanwhile");
    EXPECT_EQ(m_dialog.FileName, path(fileName("raced")));
}

TEST_P(EachButton, inAMissingFolderReportsThePathAndClearsTheNameAsItsWriterDoes) {
    const QString chosen = path("missing/" + fileName("eeprom"));
    m_dialog.answer(chosen);
    clickSave(m_flow, GetParam(), m_image);

    const QString expected =
        GetParam() == SaveButton::Csv
            ? "error: Cannot create file \"" + chosen + "\". No such file or directory."
            : QStringLiteral("error: Invalid filename.");
    EXPECT_EQ(m_messages.seen(), QStringList{expected});
    EXPECT_EQ(m_dialog.FileName, clearsFileNameOnFailure() ? QString() : chosen);
    // The dialog moves to the folder of the chosen path even though that folder does not exist and
    // the save failed.
    EXPECT_EQ(m_dialog.InitialDir, path("missing"));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_P(EachButton, belowAFileInsteadOfAFolderIsAnInvalidPath) {
    writeFile(path("plain"), "not a folder");
    // The system gives another reason here than for a missing folder. Only the CSV message passes
    // it on; BIN and HEX show the same text in both cases.
    const QString chosen = path("plain/" + fileName("eeprom"));
    m_dialog.answer(chosen);
    clickSave(m_flow, GetParam(), m_image);

    const QString expected = GetParam() == SaveButton::Csv
                                 ? "error: Cannot create file \"" + chosen + "\". Not a directory."
                                 : QStringLiteral("error: Invalid filename.");
    EXPECT_EQ(m_messages.seen(), QStringList{expected});
    EXPECT_EQ(m_dialog.FileName, clearsFileNameOnFailure() ? QString() : chosen);
}

namespace {

// A path of exactly the given length in UTF-16 units, in the temporary folder.
QString pathOfLength(const QTemporaryDir& dir, int length, const QString& extension) {
    const QString start = dir.path() + "/";
    // The 1 is the dot. With a folder path of 20 units, start has 21, and for 259 units and "bin"
    // the stem gets 259 - 21 - 1 - 3 = 234.
    const int stem = length - start.size() - 1 - extension.size();
    // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void; a
    // path is returned even after a failure.
    EXPECT_GT(stem, 0);
    EXPECT_LE(stem, 250); // one name must stay within the file system's limit
    return start + QString(stem, u'n') + "." + extension;
}

} // namespace

// Together with the 260-unit test below, this pins the limit for BIN and HEX between the two
// lengths.
TEST_P(EachButton, writesAPathOf259Units) {
    const QString chosen = pathOfLength(m_dir, 259, extensionOf(GetParam()));
    m_dialog.answer(chosen);
    clickSave(m_flow, GetParam(), m_image);
    EXPECT_EQ(m_messages.seen(), QStringList{});
    EXPECT_EQ(readFile(chosen), fileContentFor(GetParam(), m_image));
    EXPECT_EQ(m_dialog.FileName, "");
}

TEST_P(EachButton, refusesA260UnitPathForBinAndHexOnly) {
    const QString chosen = pathOfLength(m_dir, 260, extensionOf(GetParam()));
    m_dialog.answer(chosen);
    clickSave(m_flow, GetParam(), m_image);

    if (GetParam() == SaveButton::Csv) {
        // The CSV writer has no length rule of its own: the system takes this path.
        EXPECT_EQ(m_messages.seen(), QStringList{});
        EXPECT_EQ(readFile(chosen), fileContentFor(GetParam(), m_image));
        EXPECT_EQ(m_dialog.FileName, "");
    } else {
        EXPECT_EQ(m_messages.seen(), QStringList{"error: Invalid filename."});
        EXPECT_TRUE(filesInFolder().isEmpty());
        // The name stays here, although the same message for a missing folder comes with a cleared
        // name.
        EXPECT_EQ(m_dialog.FileName, chosen);
    }
}

TEST_F(SaveFlowTest, savingTheSameImageUnderTwoNamesGivesTwoIdenticalFiles) {
    for (const SaveButton button : {SaveButton::Bin, SaveButton::Hex, SaveButton::Csv}) {
        const QString ext = extensionOf(button);
        m_dialog.answer(path("first." + ext));
        m_dialog.answer(path("second." + ext));
        clickSave(m_flow, button, m_image);
        clickSave(m_flow, button, m_image);
        EXPECT_EQ(readFile(path("first." + ext)), readFile(path("second." + ext)));
        EXPECT_EQ(readFile(path("first." + ext)), fileContentFor(button, m_image));
    }
    EXPECT_EQ(m_messages.seen(), QStringList{});
    // The fixed sizes check the formats without leaning on fileContentFor; BIN takes one byte per
    // value.
    EXPECT_EQ(QFileInfo(path("first.bin")).size(), 2048);
    // 2048 bytes in Intel HEX records of 16 make 128 lines of 45 characters with CR LF, 5760 in
    // all, and the end record adds 13.
    EXPECT_EQ(QFileInfo(path("first.hex")).size(), 5773);
}
