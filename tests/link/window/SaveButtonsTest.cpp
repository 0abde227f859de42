// The save buttons write the link's image through the save flow, and the
// flow's notices appear as the window's boxes.
#include "ImageFormats.h"
#include "ModalBoxWatcher.h"
#include "SaveDialogAnswer.h"
#include "WindowTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::control;
using guitest::FakePorts;
using guitest::ModalBoxWatcher;
using guitest::SaveDialogAnswer;

struct SaveCase {
    const char* button;
    // Must name the same button as `button`: one is used to enable it, the other to find and click
    // it.
    LinkButton which;
    const char* fileName;
    // Builds the expected file from the link's image with the image library's own functions. The
    // tests thus check that each button is tied to its form, not the form itself.
    std::function<QByteArray(const image::EepromImage&)> content;
};

const SaveCase kSaves[] = {
    {"btnSaveBin", LinkButton::SaveBin, "image.bin", image::ImageBytes},
    {"btnSaveHex", LinkButton::SaveHex, "image.hex", image::hexFileContent},
    {"btnSaveCSV", LinkButton::SaveCsv, "image.csv", image::csvFileContent},
};

class SaveButtons : public ::testing::Test {
protected:
    QTemporaryDir directory;
    FakePorts ports;
    // Declared last and so destroyed first, while the port list it was built on still exists.
    guitest::TestWindow window{ports.enumerator()};
};

TEST_F(SaveButtons, eachWritesTheLinksImageInItsFormToTheChosenNewFile) {
    for (const SaveCase& save : kSaves) {
        SCOPED_TRACE(save.button);
        const QString path = directory.filePath(QLatin1String(save.fileName));
        // No read has taken place to enable the button, and a disabled one ignores click(), so it
        // is switched on by hand.
        window.setButtonEnabled(save.which, true);
        ModalBoxWatcher watcher;
        // Has to be there before the click, since the file dialog opens and is answered inside it.
        SaveDialogAnswer answer(path);
        control<QPushButton>(window, save.button)->click();

        EXPECT_EQ(answer.dialogsSeen(), 1);
        // Success is silent; a box here would be an error notice.
        EXPECT_TRUE(watcher.boxes().isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Nothing was read in this test, so the file is compared with the image as the link holds
        // it from the start.
        EXPECT_EQ(file.readAll(), save.content(window.link().document().values()));
    }
}

TEST_F(SaveButtons, anExistingFileIsRefusedInABoxUnderTheApplicationTitle) {
    for (const SaveCase& save : kSaves) {
        SCOPED_TRACE(save.button);
        const QString path = directory.filePath(QLatin1String(save.fileName));
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        // Closing puts the text on disk before the save looks at the path, and lets the same QFile
        // be opened for reading afterwards.
        existing.close();
        window.setButtonEnabled(save.which, true);
        ModalBoxWatcher watcher;
        SaveDialogAnswer answer(path);
        control<QPushButton>(window, save.button)->click();

        // ASSERT, because the lines below take the first box and would fail on an empty list.
        ASSERT_EQ(watcher.boxes().size(), 1);
        EXPECT_EQ(watcher.boxes().first().text,
                  QStringLiteral("File already exists. Cannot overwrite."))
            << watcher.boxes().first().text.toStdString();
        EXPECT_EQ(watcher.boxes().first().title, QStringLiteral("link_window_tests"));
        EXPECT_EQ(watcher.boxes().first().icon, QMessageBox::Critical);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        // The refusal has to come before the file is opened for writing, as that alone would
        // already empty it.
        EXPECT_EQ(existing.readAll(), QByteArrayLiteral("keep me"));
        existing.close();
    }
}

TEST_F(SaveButtons, aCancelledBinSaveShowsTheNoticeWithoutAnIcon) {
    window.setButtonEnabled(LinkButton::SaveBin, true);
    ModalBoxWatcher watcher;
    // The empty path stands for a cancelled dialog. The braces matter: with round brackets the
    // line would declare a function and create no object.
    SaveDialogAnswer cancel{QString()};
    control<QPushButton>(window, "btnSaveBin")->click();

    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes().first().text, QStringLiteral("Cancelled"));
    EXPECT_EQ(watcher.boxes().first().title, QStringLiteral("link_window_tests"));
    // A cancel is no error, so it lacks the Critical icon that the refusal to overwrite carries.
    EXPECT_EQ(watcher.boxes().first().icon, QMessageBox::NoIcon);
}

} // namespace
