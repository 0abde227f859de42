// What the link does to the window shows as the window's operations say.
#include "ModalBoxWatcher.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using guitest::control;
using guitest::FakePorts;
using guitest::ModalBoxWatcher;

// Declaration order matters: the enumerator handed to the window captures a pointer to `ports`, so
// `ports` has to be built first and destroyed last. GoogleTest makes a new fixture for each test,
// so log text, button states and colours never carry over from one test to the next.
class WindowOperations : public ::testing::Test {
protected:
    FakePorts ports;
    guitest::TestWindow window{ports.enumerator()};
};

// `entries` are appended one by one in this order; `shown` is the whole text the memo must then
// hold, not just what the last entry added.
struct LogCase {
    QStringList entries;
    QString shown;
};

TEST_F(WindowOperations, eachLogEntryEndsItsLineAndLineBreaksInsideItStartNewLines) {
    // The break that ends an entry shows only once another entry follows, so a lone "Connected to
    // " reads back without one. A CR LF pair counts as one break, as does a CR or an LF alone.
    // With "PE61440\r\n" and then "@123#5", the pair gives the first \n and the end of the entry
    // the second, which leaves an empty line between the two.
    const LogCase cases[] = {
        {{"Connected to "}, "Connected to "},
        {{"@AR488 GPIB x#14", "Send: eor / auto0"}, "@AR488 GPIB x#14\nSend: eor / auto0"},
        {{"PE61440\r\n"}, "PE61440\n"},
        {{"PE61440\r\n", "@123#5"}, "PE61440\n\n@123#5"},
        {{"a\nb"}, "a\nb"},
        {{"a\rb"}, "a\nb"},
        {{"@#2"}, "@#2"},
    };
    auto* memo = control<QPlainTextEdit>(window, "Memo");
    // control() reports a missing widget with EXPECT, which lets the test run on; the ASSERT stops
    // it before the null pointer is used.
    ASSERT_NE(memo, nullptr);
    for (const LogCase& logCase : cases) {
        SCOPED_TRACE(logCase.entries.join(QLatin1Char('|')).toStdString());
        // One window serves all the cases, so text left from the case before would show up in this
        // one.
        window.clearLog();
        for (const QString& entry : logCase.entries)
            window.appendLog(entry);
        EXPECT_EQ(memo->toPlainText(), logCase.shown);
    }
    window.clearLog();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(WindowOperations, eachLinkButtonEnablesAndDisablesItsOwnControl) {
    // Pairs each enumerator with the object name of its widget, so a button wired to the wrong
    // control fails under its own name in the trace.
    const std::pair<LinkButton, const char*> buttons[] = {
        {LinkButton::Open, "btnOpen"},       {LinkButton::SearchGpib, "btnSearchGPIB"},
        {LinkButton::Is2955, "btnIs2955"},   {LinkButton::Read, "btnRead"},
        {LinkButton::SaveBin, "btnSaveBin"}, {LinkButton::SaveHex, "btnSaveHex"},
        {LinkButton::SaveCsv, "btnSaveCSV"},
    };
    for (const auto& [which, name] : buttons) {
        SCOPED_TRACE(name);
        auto* button = control<QPushButton>(window, name);
        ASSERT_NE(button, nullptr);
        // Enabling comes first so that the disabling after it is a real change, whatever state the
        // button had at start-up.
        window.setButtonEnabled(which, true);
        EXPECT_TRUE(button->isEnabled());
        window.setButtonEnabled(which, false);
        EXPECT_FALSE(button->isEnabled());
        // The others are not touched.
        EXPECT_TRUE(control<QPushButton>(window, "btnRefresh")->isEnabled());
    }
}

TEST_F(WindowOperations, theFirmwareLabelResizesToANewCaptionAndTakesGreenOrTheInactiveColour) {
    auto* label = control<QLabel>(window, "lblFV");
    ASSERT_NE(label, nullptr);
    // Taken before the caption changes, because the check on the width below needs the start-up
    // size to compare with.
    const QSize before = label->size();

    window.setFirmwareCaption(QStringLiteral("Firmware Version: 213"));
    window.setFirmwareColour(FirmwareColour::Green);
    EXPECT_EQ(label->text(), QStringLiteral("Firmware Version: 213"));
    EXPECT_EQ(label->pos(), QPoint(134, 150));
    // The exact fit is checked against the size hint, as the size in pixels depends on the font of
    // the machine.
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_GT(label->width(), before.width());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    window.setFirmwareColour(FirmwareColour::Inactive);
    // A default-constructed QPalette carries the application's colours, so the expected grey
    // follows the theme in use, unlike the green, which is a fixed RGB value.
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              QPalette().color(QPalette::Disabled, QPalette::WindowText));
}

// The three operations share one signature, so a pointer to member lets a single loop drive them
// all; `what` names the failing one in the trace.
struct BoxCase {
    const char* what;
    void (TMain::*show)(const QString&);
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

TEST_F(WindowOperations, eachBoxIsModalWithItsTitleIconTextAndOneOkButton) {
    // The information message and a failed save carry the executable's name.
    const QString applicationTitle = QStringLiteral("link_window_tests");
    const BoxCase cases[] = {
        {"error box", &TMain::errorBox,
         QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again."),
         QStringLiteral("Error"), QMessageBox::Critical},
        {"information message", &TMain::informationMessage, QStringLiteral("EEPROM readed..."),
         applicationTitle, QMessageBox::NoIcon},
        {"failed save", &TMain::errorDisplay,
         QStringLiteral("Cannot create file \"/x/y.bin\". Access is denied."), applicationTitle,
         QMessageBox::Critical},
    };
    for (const BoxCase& boxCase : cases) {
        SCOPED_TRACE(boxCase.what);
        // The watcher has to exist before the box opens: the box is modal, and the call below
        // returns only once something has answered it. A new watcher for each case also starts
        // with an empty list, so the count of one covers this box alone.
        ModalBoxWatcher watcher;
        (window.*boxCase.show)(boxCase.text);

        // An ASSERT, since first() must not be called on an empty list.
        ASSERT_EQ(watcher.boxes().size(), 1);
        const guitest::SeenBox& box = watcher.boxes().first();
        EXPECT_EQ(box.title, boxCase.title);
        EXPECT_EQ(box.text, boxCase.text);
        EXPECT_EQ(box.icon, boxCase.icon);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST_F(WindowOperations, startUpLeavesTheLinkIdleWithEveryImageEntryAt99) {
    EXPECT_EQ(window.link().variables().linkState, LinkState::Idle);
    EXPECT_EQ(window.link().variables().timeoutTicks, 0);
    // ASSERT rather than EXPECT, so a wrong fill stops at the first bad entry instead of reporting
    // each one.
    for (qint32 value : window.link().document().values())
        ASSERT_EQ(value, 99);
}

} // namespace
