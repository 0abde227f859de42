// The save flow with Qt's real file dialog, which the test operates as a user would: it
// finds the dialog, reads what it shows, types a name and saves, or cancels.

#include "QtSaveDialog.h"
#include "SaveDoubles.h"
#include "SaveFlow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

// What the user saw in the dialog before acting.
struct SeenDialog {
    // Stays false when no dialog turned up, and the other fields then hold only their defaults.
    // Tests whose expected values could match those defaults check this first.
    bool shown = false;
    QString directory;
    QString nameField;
    QStringList nameFilters;
    QString defaultSuffix;
    bool qtsOwnDialog = false;
    // Starts as the opposite of what the tests expect, so a value that was never read cannot pass.
    bool asksBeforeReplacing = true;
    bool forSaving = false;
    bool saveButtonDisabled = false;
    bool stillOpenAfterSave = false;
};

// Acts as the user on the next file dialog: types a name and saves, or (nullopt) cancels.
class DialogUser {
public:
    // The dialog appears once its own event loop runs; until then, look again shortly.
    static constexpr std::chrono::milliseconds kLookAgain{10};
    // With 10 ms between looks, 500 looks give the dialog about five seconds to appear.
    static constexpr int kLooks = 500;

    // beforeSave runs while the dialog is still open, just before the click on Save.
    void onNextDialog(std::optional<QString> typed, std::function<void()> beforeSave = {}) {
        // Call this before the click that opens the dialog: the click does not return until the
        // dialog closes, so nothing after it could operate the dialog.
        m_typed = std::move(typed);
        m_beforeSave = std::move(beforeSave);
        m_seen = {};
        // The timer fires only from a running event loop, which here is the dialog's own. The
        // callback holds this, so the object has to outlive the wait.
        QTimer::singleShot(0, [this] { act(kLooks); });
    }
    const SeenDialog& seen() const { return m_seen; }

private:
    // Runs inside the dialog's event loop. Each path that finds a dialog closes it, by Save or by
    // reject, because the test's click stays blocked for as long as the dialog is open.
    void act(int looksLeft) {
        // Another kind of modal widget gives null here too, and counts as a look that found
        // nothing.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (looksLeft > 0)
                QTimer::singleShot(kLookAgain, [this, looksLeft] { act(looksLeft - 1); });
            return;
        }
        // These are the object names inside Qt's widget dialog. A native dialog has no such
        // children, and the lookups then give null.
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // Everything is recorded before any typing, so the tests see what the dialog offered and
        // not what the user made of it.
        m_seen.shown = true;
        m_seen.directory = dialog->directory().absolutePath();
        // The marker keeps a missing field apart from an empty one, which several tests expect.
        m_seen.nameField = nameField != nullptr ? nameField->text() : QStringLiteral("<none>");
        m_seen.nameFilters = dialog->nameFilters();
        m_seen.defaultSuffix = dialog->defaultSuffix();
        m_seen.qtsOwnDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        m_seen.asksBeforeReplacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        m_seen.forSaving = dialog->acceptMode() == QFileDialog::AcceptSave;

        if (!m_typed || nameField == nullptr || buttons == nullptr) {
            dialog->reject();
            return;
        }
        // The field may already hold an offered name, and the typed keys would be added to it.
        nameField->clear();
        // Sends key events instead of setting the text, so the dialog reacts as it does to a user,
        // including enabling or disabling Save.
        QTest::keyClicks(nameField, *m_typed);
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        // A click on a disabled button does nothing, so this case is recorded and the dialog
        // closed. A missing button is recorded the same way.
        if (save == nullptr || !save->isEnabled()) {
            m_seen.saveButtonDisabled = true;
            dialog->reject();
            return;
        }
        // Typing a name the folder holds opens the completion list; Escape closes it, as the
        // user would before clicking Save.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        // Runs after the typing and the check of the button, so a folder removed here was still
        // present while the dialog judged the name.
        if (m_beforeSave)
            m_beforeSave();
        QTest::mouseClick(save, Qt::LeftButton);
        // The click is handled before mouseClick returns, so a dialog that is still visible did
        // not accept the name.
        if (dialog->isVisible()) {
            m_seen.stillOpenAfterSave = true;
            dialog->reject();
        }
    }

    std::optional<QString> m_typed;
    std::function<void()> m_beforeSave;
    SeenDialog m_seen;
};

// The prefix is added by RecordedMessages; the rest is the text passed to errorDisplay.
const QString kExistsError = QStringLiteral("error: File already exists. Cannot overwrite.");

} // namespace

struct NameFilterCase {
    const char* filter;
    QStringList expected;
};

class QtNameFilters : public testing::TestWithParam<NameFilterCase> {};

TEST_P(QtNameFilters, showEachDescriptionWithItsPatterns) {
    EXPECT_EQ(image::QtSaveDialog::nameFilters(QString::fromUtf8(GetParam().filter)),
              GetParam().expected);
}

// Parts between bars pair up as description and patterns, and semicolons become spaces:
// "Images|*.bin;*.img|All|*" has four parts and gives the two entries "Images (*.bin *.img)" and
// "All (*)". An empty filter gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Filters, QtNameFilters,
    testing::Values(NameFilterCase{"Bin file|*.bin", {"Bin file (*.bin)"}},
                    NameFilterCase{"Hex Intel file|*.hex", {"Hex Intel file (*.hex)"}},
                    NameFilterCase{"CSV file|*.csv", {"CSV file (*.csv)"}},
                    NameFilterCase{"Images|*.bin;*.img|All|*", {"Images (*.bin *.img)", "All (*)"}},
                    NameFilterCase{"", {}}));

class RealDialog : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    image::QtSaveDialog m_dialog;
    RecordedMessages m_messages;
    // Built from the dialog and the messages, so it has to be declared after both: members are
    // initialised in the order of declaration.
    image::SaveFlow m_flow{m_dialog, m_messages};
    DialogUser m_user;
    const image::EepromImage m_image = seededImage(2955);
};

class RealDialogOfEachButton : public RealDialog, public testing::WithParamInterface<SaveButton> {
protected:
    QString extension() const { return extensionOf(GetParam()); }
    QString fileName(const QString& stem) const { return stem + "." + extension(); }
};

// The names come from the stream operator of SaveButton, so the tests end in bin, hex and csv.
INSTANTIATE_TEST_SUITE_P(SaveButtons, RealDialogOfEachButton,
                         testing::Values(SaveButton::Bin, SaveButton::Hex, SaveButton::Csv),
                         testing::PrintToStringParamName());

TEST_P(RealDialogOfEachButton, isQtsOwnSaveDialogWithTheButtonsOneFileType) {
    m_dialog.InitialDir = m_dir.path();
    m_user.onNextDialog(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);

    const SeenDialog& seen = m_user.seen();
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.qtsOwnDialog);
    EXPECT_TRUE(seen.forSaving);
    // The dialog must not ask about replacing, because the save flow itself refuses an existing
    // file with its own message.
    EXPECT_FALSE(seen.asksBeforeReplacing);
    const QStringList expectedFilters{GetParam() == SaveButton::Bin   ? "Bin file (*.bin)"
                                      : GetParam() == SaveButton::Hex ? "Hex Intel file (*.hex)"
                                                                      : "CSV file (*.csv)"};
    EXPECT_EQ(seen.nameFilters, expectedFilters);
    EXPECT_EQ(seen.defaultSuffix, extension());
    EXPECT_EQ(seen.directory, m_dir.path());
    EXPECT_EQ(seen.nameField, "");
}

TEST_P(RealDialogOfEachButton, cancelledLeavesTheStateAndOnlyBinAndHexSaySo) {
    m_dialog.InitialDir = m_dir.path();
    // A full path goes in, but the name field is expected to show only its last part.
    m_dialog.FileName = path("earlier.bin");
    m_user.onNextDialog(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);

    ASSERT_TRUE(m_user.seen().shown);
    EXPECT_EQ(m_user.seen().nameField, "earlier.bin");
    // A cancelled CSV save is silent, while BIN and HEX each give one notice.
    const QStringList expected =
        GetParam() == SaveButton::Csv ? QStringList{} : QStringList{"info: Cancelled"};
    EXPECT_EQ(m_messages.seen(), expected);
    EXPECT_EQ(m_dialog.InitialDir, m_dir.path());
    EXPECT_EQ(m_dialog.FileName, path("earlier.bin"));
    EXPECT_FALSE(QFileInfo::exists(path("earlier.bin")));
}

TEST_P(RealDialogOfEachButton, givesATypedNameWithoutExtensionTheButtonsExtension) {
    m_dialog.InitialDir = m_dir.path();
    m_user.onNextDialog(QStringLiteral("eeprom"));
    clickSave(m_flow, GetParam(), m_image);

    ASSERT_TRUE(m_user.seen().shown);
    ASSERT_FALSE(m_user.seen().saveButtonDisabled);
    ASSERT_FALSE(m_user.seen().stillOpenAfterSave);
    EXPECT_EQ(m_messages.seen(), QStringList{});
    // The typed "eeprom" has no extension, so the dialog's default suffix completes it, for
    // example to eeprom.hex for the HEX button.
    EXPECT_EQ(readFile(path(fileName("eeprom"))), fileContentFor(GetParam(), m_image));

    // After a save the name is gone: the next dialog opens in that folder, name field empty.
    EXPECT_EQ(m_dialog.FileName, "");
    // This dialog is opened only to see what it offers, then cancelled. The notice that a cancel
    // may add is not checked.
    m_user.onNextDialog(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);
    EXPECT_EQ(m_user.seen().directory, m_dir.path());
    EXPECT_EQ(m_user.seen().nameField, "");
}

TEST_P(RealDialogOfEachButton, refusesAnExistingFileAndAnotherButtonOffersItAgain) {
    const QString existing = path(fileName("existing"));
    // Text that no button would write, so any overwriting shows up in the comparison below.
    writeFile(existing, "calibration of another instrument");
    m_dialog.InitialDir = m_dir.path();
    // The default extension makes it the existing file's name.
    m_user.onNextDialog(QStringLiteral("existing"));
    clickSave(m_flow, GetParam(), m_image);

    ASSERT_FALSE(m_user.seen().saveButtonDisabled);
    // The dialog closed on the existing name, so the refusal checked next comes from the save flow
    // and not from the dialog.
    ASSERT_FALSE(m_user.seen().stillOpenAfterSave);
    EXPECT_EQ(m_messages.seen(), QStringList{kExistsError});
    EXPECT_EQ(readFile(existing), "calibration of another instrument");

    // Picks a button different from the tested one: CSV after HEX, and HEX after BIN or CSV.
    const SaveButton other = GetParam() == SaveButton::Hex ? SaveButton::Csv : SaveButton::Hex;
    m_user.onNextDialog(std::nullopt);
    clickSave(m_flow, other, m_image);
    ASSERT_TRUE(m_user.seen().shown);
    EXPECT_EQ(m_user.seen().directory, m_dir.path());
    // The name keeps the first button's extension: after BIN, the HEX dialog offers existing.bin.
    EXPECT_EQ(m_user.seen().nameField, fileName("existing"));
}

TEST_P(RealDialogOfEachButton, afterAFailedSaveOnlyCsvOffersTheNameAgain) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    m_dialog.InitialDir = path("folder");
    const QString chosen = path("folder/" + fileName("eeprom"));
    // The folder (a memory stick, say) goes away while the dialog is open.
    m_user.onNextDialog(QStringLiteral("eeprom"),
                        [this] { EXPECT_TRUE(QDir(path("folder")).removeRecursively()); });
    clickSave(m_flow, GetParam(), m_image);
    ASSERT_FALSE(m_user.seen().saveButtonDisabled);
    ASSERT_FALSE(m_user.seen().stillOpenAfterSave);

    const bool isCsv = GetParam() == SaveButton::Csv;
    // The same missing folder reads differently: CSV names the path and gives the system's
    // description, BIN and HEX show a fixed text without the path.
    const QString expected =
        isCsv ? "error: Cannot create file \"" + chosen + "\". No such file or directory."
              : QStringLiteral("error: Invalid filename.");
    EXPECT_EQ(m_messages.seen(), QStringList{expected});
    EXPECT_EQ(m_dialog.FileName, isCsv ? chosen : QString());

    // The stick is back: the next dialog opens there, with the name again for CSV only.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    m_user.onNextDialog(std::nullopt);
    clickSave(m_flow, GetParam(), m_image);
    ASSERT_TRUE(m_user.seen().shown);
    // The folder is remembered for each button, although BIN and HEX have cleared the name.
    EXPECT_EQ(m_user.seen().directory, path("folder"));
    EXPECT_EQ(m_user.seen().nameField, isCsv ? fileName("eeprom") : QString());
}

TEST_F(RealDialog, keepsAnExtensionTheUserTyped) {
    m_dialog.InitialDir = m_dir.path();
    // The name already has a suffix, so the default one, "bin", is not appended; the last check
    // would find a doubled extension.
    m_user.onNextDialog(QStringLiteral("eeprom.img"));
    m_flow.btnSaveBinClick(m_image);
    EXPECT_EQ(m_messages.seen(), QStringList{});
    EXPECT_EQ(readFile(path("eeprom.img")), fileContentFor(SaveButton::Bin, m_image));
    EXPECT_FALSE(QFileInfo::exists(path("eeprom.img.bin")));
}

// The tests need their own main because widgets require a QApplication that exists before them and
// outlives them. It is built first, so it takes Qt's own options out of argv before GoogleTest
// parses the rest.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
