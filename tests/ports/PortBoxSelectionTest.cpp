#include "PortBoxSelection.h"

#include <gtest/gtest.h>

namespace {

struct SelectionCase {
    const char* behaviour;
    QStringList displayTexts;
    int selectedIndex;
    bool enableOpen;
};

const SelectionCase kSelectionCases[] = {
    {"no ports selects nothing and leaves Open alone", {}, -1, false},
    {"one port without Arduino is selected, Open left alone", {"ttyS0"}, 0, false},
    {"without Arduino the last port is selected",
     {"ttyS0", "FTDI FT232R USB UART (ttyUSB0)", "Silicon Labs CP2102 (ttyUSB1)"},
     2,
     false},
    {"an Arduino is preferred over later ports",
     {"ttyS0", "Arduino Mega 2560 (ttyACM0)", "FTDI FT232R USB UART (ttyUSB0)"},
     1,
     true},
    {"of two Arduinos the first is selected",
     {"ttyS0", "Arduino Uno (ttyACM1)", "Arduino Mega 2560 (ttyACM0)"},
     1,
     true},
    {"Arduino anywhere in the text counts",
     {"USB Serial Device (COM3)", "Genuine Arduino Nano (COM4)"},
     1,
     true},
    {"lower-case arduino is not preferred",
     {"arduino clone (ttyUSB0)", "ARDUINO (ttyUSB1)", "Other (ttyUSB2)"},
     2,
     false},
    {"lower-case arduino before a real match loses to it",
     {"arduino clone (ttyUSB0)", "Arduino Uno (ttyACM0)", "Other (ttyUSB2)"},
     1,
     true},
    {"an Arduino in the last place is selected and enables Open",
     {"ttyS0", "ttyS1", "Arduino Uno (ttyACM0)"},
     2,
     true},
    {"two ports with the same text: the last one is selected", {"ttyS0", "ttyS0"}, 1, false},
};

class PortBoxSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(PortBoxSelectionTest, selectsThePreferredEntry) {
    const SelectionCase& c = GetParam();
    const ports::PortBoxSelection selection = ports::choosePortBoxSelection(c.displayTexts);
    EXPECT_EQ(selection.selectedIndex, c.selectedIndex) << c.behaviour;
    EXPECT_EQ(selection.enableOpen, c.enableOpen) << c.behaviour;
}

INSTANTIATE_TEST_SUITE_P(PortLists, PortBoxSelectionTest, testing::ValuesIn(kSelectionCases));

} // namespace
