// Filling the port box at start-up and on a refresh, with port lists given by
// the test.
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using guitest::control;
using guitest::FakePorts;

QStringList entriesOf(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

struct StartCase {
    const char* what;
    QStringList ports;
    QString shown;
};

// Each case builds its own window, because the start-up fill happens once for a window and leaves
// a selection behind.
TEST(PortBoxAtStartUp, listsThePortsInOrderAndSelectsAsTheRulesSay) {
    const StartCase cases[] = {
        {"no port", {}, ""},
        {"none with Arduino: the last", {"ttyS0", "USB Serial (ttyUSB0)"}, "USB Serial (ttyUSB0)"},
        {"the first Arduino",
         {"ttyS0", "Arduino Uno (ttyACM0)", "Arduino Mega 2560 (ttyACM1)", "ttyS1"},
         "Arduino Uno (ttyACM0)"},
        {"lower case does not count", {"arduino clone (ttyUSB0)", "ttyS0"}, "ttyS0"},
    };
    for (const StartCase& startCase : cases) {
        SCOPED_TRACE(startCase.what);
        FakePorts ports;
        // The list must be in place before the window is built, since no refresh follows to fetch
        // it.
        ports.set(startCase.ports);
        guitest::TestWindow window(ports.enumerator());
        auto* box = control<QComboBox>(window, "cbPorts");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(entriesOf(box), startCase.ports);
        EXPECT_EQ(box->currentText(), startCase.shown);
        // The box and the choice the link reads must agree; a selection that changed only the
        // visible text would pass the line above and fail here.
        EXPECT_EQ(window.portChoice().shownText, startCase.shown);
        // Open is enabled from the start, whichever way the selection went.
        EXPECT_TRUE(control<QPushButton>(window, "btnOpen")->isEnabled());
    }
}

struct RefreshCase {
    const char* what;
    // Set by hand before the refresh, so that a case can tell a button left alone from one that
    // was switched.
    bool openEnabledBefore;
    QStringList ports;
    QString shown;
    bool openEnabledAfter;
};

TEST(PortBoxOnRefresh, replacesTheEntriesAndAppliesTheSelectionRules) {
    // This text is in neither the old nor the new list, so finding it after the refresh means that
    // it was kept and not selected.
    const QString typed = QStringLiteral("/dev/ttyTYPED");
    const RefreshCase cases[] = {
        {"no port keeps the text and Open", false, {}, typed, false},
        {"no port keeps an enabled Open", true, {}, typed, true},
        {"no Arduino selects the last and keeps Open disabled",
         false,
         {"ttyS0", "ttyS1"},
         "ttyS1",
         false},
        {"an Arduino is selected and enables Open",
         false,
         {"ttyS0", "Arduino Mega 2560 (ttyACM0)"},
         "Arduino Mega 2560 (ttyACM0)",
         true},
    };
    for (const RefreshCase& refresh : cases) {
        SCOPED_TRACE(refresh.what);
        FakePorts ports;
        // One old entry is there from the start; comparing the whole list after the refresh shows
        // that it was replaced and not added to.
        ports.set({QStringLiteral("Old port (ttyOLD0)")});
        guitest::TestWindow window(ports.enumerator());
        auto* box = control<QComboBox>(window, "cbPorts");
        auto* open = control<QPushButton>(window, "btnOpen");
        ASSERT_TRUE(box && open);
        window.setPortText(typed);
        window.setButtonEnabled(LinkButton::Open, refresh.openEnabledBefore);

        // The list changes after the window is built, so the new ports can reach the box only
        // through the click on the next line.
        ports.set(refresh.ports);
        control<QPushButton>(window, "btnRefresh")->click();

        EXPECT_EQ(entriesOf(box), refresh.ports);
        EXPECT_EQ(box->currentText(), refresh.shown);
        // With ttyS0 and ttyS1 a disabled Open stays disabled, while ttyS0 and an Arduino Mega
        // turn the same disabled button on.
        EXPECT_EQ(open->isEnabled(), refresh.openEnabledAfter);
    }
}

// The window hands the whole entries over, not just their texts.
TEST(PortBoxOnRefresh, selectsAnAdapterKnownByItsUsbIdsAndEnablesOpen) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    auto* open = control<QPushButton>(window, "btnOpen");
    ASSERT_NE(open, nullptr);
    window.setButtonEnabled(LinkButton::Open, false);

    const QString ch340 = QStringLiteral("USB Serial (ttyUSB0)");
    // The adapter's text has no "Arduino" in it and stands in the middle of three, so neither the
    // name rule nor the choice of the last entry could pick it. Only its two USB ids can.
    ports.setEntries({{QStringLiteral("ttyS0"), QStringLiteral("ttyS0")},
                      {ch340, QStringLiteral("ttyUSB0"), 0x1A86, 0x7523},
                      {QStringLiteral("ttyS1"), QStringLiteral("ttyS1")}});
    control<QPushButton>(window, "btnRefresh")->click();

    EXPECT_EQ(control<QComboBox>(window, "cbPorts")->currentText(), ch340);
    EXPECT_TRUE(open->isEnabled());
}

TEST(PortBoxOnRefresh, leavesTheLinkAsItWas) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    // An Arduino is the choice that also enables Open, so this refresh goes as far as one can, and
    // still must neither connect nor turn the button into Close.
    ports.set({QStringLiteral("Arduino Uno (ttyACM0)")});
    control<QPushButton>(window, "btnRefresh")->click();
    EXPECT_EQ(window.link().variables().linkState, LinkState::Idle);
    EXPECT_EQ(control<QPushButton>(window, "btnOpen")->text(), QStringLiteral("Open"));
}

TEST(PortBox, whatTheUserTypesIsTheTextTheLinkReads) {
    FakePorts ports;
    ports.set({QStringLiteral("Arduino Uno (ttyACM0)")});
    guitest::TestWindow window(ports.enumerator());
    auto* box = control<QComboBox>(window, "cbPorts");
    ASSERT_NE(box, nullptr);
    // The box starts with the selected Arduino's text; without the clear the typed path would be
    // mixed with it.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(window.portChoice().shownText, QStringLiteral("/dev/pts/9"));
    // Typing adds no entry.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // An editable QComboBox inserts the typed text as a new entry on Return unless told otherwise,
    // which would make the count 2.
    EXPECT_EQ(box->count(), 1);
}

} // namespace
