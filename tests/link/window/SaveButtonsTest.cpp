// The save buttons write the link's image through the save flow, and the
// flow's notices appear as the window's boxes.
#include "ImageFormats.h"
#include "ModalBoxWatcher.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using guitest::control;
using guitest::FakePorts;
using guitest::ModalBoxWatcher;

// Answers the save dialog when it shows: with a file name, or by cancelling.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString path)
        : m_path(std::move(path)) {
        m_timer.setInterval(kLookInterval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    int dialogsSeen() const { return m_seen; }

private:
    // Often enough that the dialog is answered at once.
    static constexpr std::chrono::milliseconds kLookInterval{10};

    void look() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++m_seen;
        if (m_path.isEmpty()) {
            dialog->reject();
            return;
        }
        // selectFile() leaves the name field alone while it has the focus;
        // typing the name is what a person does anyway.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        name->setText(m_path);
        QMetaObject::invokeMethod(dialog, "accept");
    }

    QString m_path;
    QTimer m_timer;
    int m_seen = 0;
};

struct SaveCase {
    const char* button;
    LinkButton which;
    const char* fileName;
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
    guitest::TestWindow window{ports.enumerator()};
};

TEST_F(SaveButtons, eachWritesTheLinksImageInItsFormToTheChosenNewFile) {
    for (const SaveCase& save : kSaves) {
        SCOPED_TRACE(save.button);
        const QString path = directory.filePath(QLatin1String(save.fileName));
        window.setButtonEnabled(save.which, true);
        ModalBoxWatcher watcher;
        SaveDialogAnswer answer(path);
        control<QPushButton>(window, save.button)->click();

        EXPECT_EQ(answer.dialogsSeen(), 1);
        EXPECT_TRUE(watcher.boxes().isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
        existing.close();
        window.setButtonEnabled(save.which, true);
        ModalBoxWatcher watcher;
        SaveDialogAnswer answer(path);
        control<QPushButton>(window, save.button)->click();

        ASSERT_EQ(watcher.boxes().size(), 1);
        EXPECT_EQ(watcher.boxes().first().text,
                  QStringLiteral("File already exists. Cannot overwrite."))
            << watcher.boxes().first().text.toStdString();
        EXPECT_EQ(watcher.boxes().first().title, QStringLiteral("link_window_tests"));
        EXPECT_EQ(watcher.boxes().first().icon, QMessageBox::Critical);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArrayLiteral("keep me"));
        existing.close();
    }
}

TEST_F(SaveButtons, aCancelledBinSaveShowsTheNoticeWithoutAnIcon) {
    window.setButtonEnabled(LinkButton::SaveBin, true);
    ModalBoxWatcher watcher;
    SaveDialogAnswer cancel{QString()};
    control<QPushButton>(window, "btnSaveBin")->click();

    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes().first().text, QStringLiteral("Cancelled"));
    EXPECT_EQ(watcher.boxes().first().title, QStringLiteral("link_window_tests"));
    EXPECT_EQ(watcher.boxes().first().icon, QMessageBox::NoIcon);
}

} // namespace
