// The window against its control table: every control where it belongs, with
// its first text, state, look and place in the tab order.
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using guitest::control;
using guitest::FakePorts;

// One push button as it stands in a new window, its geometry relative to the client area.
struct ButtonRow {
    const char* name;
    QRect geometry;
    const char* text;
    bool enabled;
};

// Before anything is connected only btnRefresh and btnOpen can be used; the other six start
// disabled.
const ButtonRow kButtons[] = {
    {"btnRefresh", {314, 68, 23, 25}, "\u21BB", true},
    {"btnOpen", {343, 68, 59, 25}, "Open", true},
    {"btnSearchGPIB", {170, 111, 75, 25}, "Search...", false},
    {"btnIs2955", {264, 111, 138, 25}, "Marconi 2955 ?", false},
    {"btnRead", {19, 191, 107, 25}, "Read EEPROM", false},
    {"btnSaveBin", {139, 191, 75, 25}, "Save BIN", false},
    {"btnSaveHex", {233, 191, 75, 25}, "Save HEX", false},
    {"btnSaveCSV", {321, 191, 81, 25}, "Save CSV", false},
};

// Gives only the top left corner, because a label's size follows from its text and font.
struct LabelRow {
    const char* name;
    QPoint topLeft;
    const char* text;
    int pixelSize;
    bool bold;
};

const LabelRow kLabels[] = {
    {"Label3", {62, 8}, "Marconi 2955 EEPROM via AR488 v0.5", 16, true},
    {"Label1", {19, 48}, "Serial port for AR488", 12, false},
    {"Label2", {19, 97}, "GPIB Devices", 12, false},
    {"lblFV", {134, 150}, "Firmware version", 16, true},
    {"Label4", {96, 340}, "EEPROM backup for the Marconi 2955", 12, false},
};

// The text is what the edit field shows, not an item of the list.
struct ComboRow {
    const char* name;
    QRect geometry;
    const char* text;
};

const ComboRow kComboBoxes[] = {
    {"cbPorts", {19, 69, 289, 23}, ""},
    {"cbDevices", {19, 112, 145, 23}, "None"},
};

// The order of the members matters: the window is built from the ports' enumerator, so ports has
// to be constructed first and destroyed last.
class ControlTable : public ::testing::Test {
protected:
    FakePorts ports;
    guitest::TestWindow window{ports.enumerator()};
};

TEST_F(ControlTable, theWindowHasItsCaptionAFixedClientAreaAndTheUsualTitleBarButtons) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marconi 2955 Read EEPROM"));
    EXPECT_EQ(window.size(), QSize(418, 359));
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the size
    // alone would not.
    EXPECT_EQ(window.minimumSize(), QSize(418, 359));
    EXPECT_EQ(window.maximumSize(), QSize(418, 359));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(ControlTable, theWindowCarriesAnIconOfItsOwn) {
    EXPECT_FALSE(window.windowIcon().isNull());
    // An icon can be non-null and still offer no picture, so its sizes are asked for as well.
    EXPECT_FALSE(window.windowIcon().availableSizes().isEmpty());
}

TEST_F(ControlTable, everyButtonHasItsPlaceCaptionAndState) {
    for (const ButtonRow& row : kButtons) {
        SCOPED_TRACE(row.name);
        auto* button = control<QPushButton>(window, row.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), row.geometry);
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(button->isEnabled(), row.enabled);
        // QFontInfo reports the font really in use; QFont's own pixelSize() is -1 when the size
        // was set in points.
        EXPECT_EQ(QFontInfo(button->font()).pixelSize(), 12);
    }
}

TEST_F(ControlTable, everyLabelStartsAtItsPlaceAndSizesItselfToItsTextInItsFont) {
    for (const LabelRow& row : kLabels) {
        SCOPED_TRACE(row.name);
        auto* label = control<QLabel>(window, row.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(label->pos(), row.topLeft);
        // Holds whatever font the platform picks, where a fixed width and height would not.
        EXPECT_EQ(label->size(), label->sizeHint());
        EXPECT_EQ(QFontInfo(label->font()).pixelSize(), row.pixelSize);
        EXPECT_EQ(label->font().bold(), row.bold);
        EXPECT_FALSE(label->autoFillBackground());
        // The text fits in the window.
        EXPECT_LE(label->geometry().right(), 417);
        // QRect's right() and bottom() are the last pixels inside, so a client area of 418 by 359
        // ends at 417 and 358.
        EXPECT_LE(label->geometry().bottom(), 358);
    }
}

TEST_F(ControlTable, theTitleIsDarkGreenAndTheFirmwareLabelIsCentredInTheInactiveCaptionColour) {
    auto* title = control<QLabel>(window, "Label3");
    auto* firmware = control<QLabel>(window, "lblFV");
    ASSERT_TRUE(title && firmware);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 100, 0));
    // Taken from the application's palette instead of a fixed colour, so the check follows the
    // theme the tests run under.
    EXPECT_EQ(firmware->palette().color(QPalette::WindowText),
              QPalette().color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_TRUE(firmware->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(window.palette().color(QPalette::Window), QPalette().color(QPalette::Window));
}

TEST_F(ControlTable, bothComboBoxesAreEditableWithAutoCompletionAndTheirFirstText) {
    for (const ComboRow& row : kComboBoxes) {
        SCOPED_TRACE(row.name);
        auto* box = control<QComboBox>(window, row.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), row.geometry);
        EXPECT_TRUE(box->isEditable());
        EXPECT_NE(box->completer(), nullptr);
        // With NoInsert, confirming a typed text with Enter does not add it to the list.
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
        // cbDevices shows None although its list is empty: the text stands in the edit field
        // alone.
        EXPECT_EQ(box->count(), 0);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(row.text));
        EXPECT_TRUE(box->isEnabled());
    }
}

// Clicks twice so that the remembered choice ends as it began. If it was off, the first click
// turns it on and the next window starts checked; the second turns it off and the last window
// starts unchecked.
TEST_F(ControlTable, theQuickReadIsChosenAboveReadEepromAndRememberedBetweenRuns) {
    auto* quick = control<QCheckBox>(window, "chkQuickRead");
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->geometry(), QRect(19, 168, 107, 19));
    EXPECT_EQ(quick->text(), QStringLiteral("Quick read"));
    EXPECT_TRUE(quick->isEnabled());
    // The first state may come from an earlier run, so the test compares with it and assumes
    // neither value.
    const bool before = quick->isChecked();
    quick->click();
    EXPECT_EQ(window.readChoice() == ReadChoice::Quick, !before);
    {
        // The next run's window starts with the choice made.
        guitest::TestWindow next{ports.enumerator()};
        // The fixture's window is still open here, so the choice has to be stored at the click,
        // not when the window closes.
        EXPECT_EQ(control<QCheckBox>(next, "chkQuickRead")->isChecked(), !before);
    }
    quick->click();
    guitest::TestWindow again{ports.enumerator()};
    EXPECT_EQ(control<QCheckBox>(again, "chkQuickRead")->isChecked(), before);
}

TEST_F(ControlTable, theProgressBarRunsFrom0To100WithoutTextAndStartsAt0) {
    auto* bar = control<QProgressBar>(window, "pbLeidos");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(8, 232, 402, 26));
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isTextVisible());
}

TEST_F(ControlTable, theLogIsAnEmptyEditableWrappingFieldWithoutScrollBars) {
    auto* memo = control<QPlainTextEdit>(window, "Memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->geometry(), QRect(8, 264, 402, 74));
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Otherwise Tab would type a tab character into the log and the focus could not leave it by
    // that key.
    EXPECT_TRUE(memo->tabChangesFocus());
}

// The named control a widget of the focus chain belongs to (a combo box's
// edit field belongs to its box).
QString owningControl(QWidget* widget, const QWidget& window) {
    // Climbs until the parent is the window: from the edit field of cbPorts it goes up to the box,
    // whose parent is the window, and returns cbPorts.
    for (QWidget* w = widget; w && w != &window; w = w->parentWidget()) {
        if (w->parentWidget() == &window)
            return w->objectName();
    }
    // Reached for the window itself, which is part of its own focus chain, and for null; the
    // caller skips the empty name.
    return {};
}

TEST_F(ControlTable, tabMovesThroughTheControlsInTheirTabOrderAndSkipsTheProgressBar) {
    auto* first = control<QComboBox>(window, "cbPorts");
    ASSERT_NE(first, nullptr);
    QStringList order;
    // The focus chain is a ring, so the walk ends when it meets its first widget again; starting
    // at cbPorts puts that name first in the list.
    QWidget* widget = first;
    do {
        const QString name = owningControl(widget, window);
        // A combo box and its edit field give the same name, which is kept once. Labels and the
        // progress bar drop out by their focus policy. Disabled buttons stay in, since the policy
        // does not depend on the enabled state.
        if (!name.isEmpty() && (widget->focusPolicy() & Qt::TabFocus) && !order.contains(name))
            order.append(name);
        widget = widget->nextInFocusChain();
    } while (widget != first);

    const QStringList expected{"cbPorts",   "btnOpen",    "cbDevices",  "btnSearchGPIB",
                               "Memo",      "btnRefresh", "btnRead",    "chkQuickRead",
                               "btnIs2955", "btnSaveBin", "btnSaveHex", "btnSaveCSV"};
    EXPECT_EQ(order, expected);
}

TEST_F(ControlTable, theFirstControlInTabOrderHasTheFocusWhenTheWindowOpens) {
    window.show();
    window.activateWindow();
    // The window system activates a window asynchronously, so the focus is looked at only after
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* portBox = control<QComboBox>(window, "cbPorts");
    ASSERT_NE(window.focusWidget(), nullptr);
    // The focus of an editable combo box may lie on the box or on its edit field, a direct child;
    // both count.
    EXPECT_TRUE(window.focusWidget() == portBox || window.focusWidget()->parentWidget() == portBox)
        << window.focusWidget()->metaObject()->className();
}

TEST_F(ControlTable, everyControlLiesInsideTheClientAreaAndNoneOverlapsAnother) {
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Direct children without a name are not controls of the table and would upset the count.
        if (!child->objectName().isEmpty())
            controls.append(child);
    }
    // Eight buttons, five labels, two combo boxes, the check box, the progress bar and the log. A
    // new control has to be counted here.
    ASSERT_EQ(controls.size(), 18);
    for (QWidget* a : controls) {
        SCOPED_TRACE(a->objectName().toStdString());
        // A child's geometry is in its parent's coordinates, so it is compared with rect(), which
        // starts at 0, 0, and not with the window's place on the screen.
        EXPECT_TRUE(window.rect().contains(a->geometry()));
        for (QWidget* b : controls) {
            if (a != b) {
                // Rectangles that merely adjoin do not intersect. chkQuickRead, 19 high from 168,
                // ends at row 186 and btnRead starts at 191, so they pass.
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << b->objectName().toStdString();
            }
        }
    }
}

} // namespace
