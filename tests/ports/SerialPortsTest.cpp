/*
 * Checks the text a serial port is listed under, the filter for COM names and the enumeration of
 * the machine's ports. One table of devices drives two tests: the first compares the text that
 * portDisplayText() builds, the second feeds that text to the rules of PortName.h and expects the
 * port back. The enumeration tests cannot know which ports exist, so they check only what must
 * hold for any list, an empty one included.
 */
#include "SerialPorts.h"
#include "PortName.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// The first three strings are what the system reports for a device, empty where it reports
// nothing; `displayText` is the text expected from them.
struct DisplayCase {
    const char* behaviour;
    QString manufacturer;
    QString description;
    QString portName;
    QString displayText;
};

const DisplayCase kDisplayCases[] = {
    {"nothing known shows the bare port name", "", "", "ttyS0", "ttyS0"},
    {"a description repeating the manufacturer shows once", "Arduino", "Arduino Mega 2560",
     "ttyACM0", "Arduino Mega 2560 (ttyACM0)"},
    {"the manufacturer leads the product", "FTDI", "FT232R USB UART", "ttyUSB0",
     "FTDI FT232R USB UART (ttyUSB0)"},
    {"the manufacturer repeat is found in any letter case", "ARDUINO", "Arduino Uno", "ttyACM1",
     "Arduino Uno (ttyACM1)"},
    {"a manufacturer that is only a word prefix is kept", "Ard", "Arduino Uno", "ttyACM1",
     "Ard Arduino Uno (ttyACM1)"},
    {"a manufacturer alone is shown", "Silicon Labs", "", "ttyUSB1", "Silicon Labs (ttyUSB1)"},
    {"a description alone is shown", "", "Communications Port", "COM1",
     "Communications Port (COM1)"},
    {"parenthesised parts of the manufacturer are dropped", "Arduino LLC (www.arduino.cc)",
     "Arduino Mega 2560", "COM12", "Arduino LLC Arduino Mega 2560 (COM12)"},
    {"a manufacturer that is only parentheses is dropped", "(Standard port types)",
     "Communications Port", "COM1", "Communications Port (COM1)"},
    {"stray parentheses in the description are dropped", "", "Odd) Device (", "COM5",
     "Odd Device (COM5)"},
    {"udev underscores turned to blanks are folded", "Arduino  www.arduino.cc ",
     "Arduino Mega 2560", "ttyACM0", "Arduino www.arduino.cc Arduino Mega 2560 (ttyACM0)"},
    {"blanks only count as no description", "  ", " ", "ttyS3", "ttyS3"},
};

class PortDisplayTextTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(PortDisplayTextTest, showsTheMostDescriptiveName) {
    const DisplayCase& c = GetParam();
    EXPECT_EQ(ports::portDisplayText(c.manufacturer, c.description, c.portName), c.displayText)
        << c.behaviour;
}

// Covers the whole fixture, so the TEST_P that follows runs over the same rows without an
// instantiation of its own.
INSTANTIATE_TEST_SUITE_P(Devices, PortDisplayTextTest, testing::ValuesIn(kDisplayCases));

// Whatever the system reports, Open must find the port again in the shown text.
TEST_P(PortDisplayTextTest, leadsBackToItsPortOnThePlatformItNames) {
    const DisplayCase& c = GetParam();
    const QString shown = ports::portDisplayText(c.manufacturer, c.description, c.portName);
    // The port name picks the rule, not the platform of the build, so both directions are checked
    // everywhere. "Communications Port (COM1)" works because the search for "COM" minds letter
    // case and passes over "Com".
    if (c.portName.startsWith("COM")) {
        // A bare COM name has no parentheses, so the COM rule cannot find it.
        if (shown != c.portName) {
            EXPECT_EQ(ports::windowsPortName(shown), "\\\\.\\" + c.portName) << c.behaviour;
        }
    } else {
        // Holds for a bare name too: "ttyS0" is shown without parentheses and still gives
        // "/dev/ttyS0".
        EXPECT_EQ(ports::linuxPortName(shown), "/dev/" + c.portName) << c.behaviour;
    }
}

struct ComNameCase {
    const char* portName;
    bool listed;
};

// Lower-case names are listed here, although the Windows rule for shown texts finds only an
// upper-case "COM".
const ComNameCase kComNameCases[] = {
    {"COM3", true}, {"com7", true},   {"Com12", true},  {"LPT1", false},
    {"", false},    {"ttyS0", false}, {"CNCA0", false},
};

class ComPortNameTest : public testing::TestWithParam<ComNameCase> {};

TEST_P(ComPortNameTest, listsComPortsInAnyLetterCase) {
    EXPECT_EQ(ports::isComPortName(GetParam().portName), GetParam().listed) << GetParam().portName;
}

INSTANTIATE_TEST_SUITE_P(WindowsPortNames, ComPortNameTest, testing::ValuesIn(kComNameCases));

TEST(EnumerateSerialPorts, replacesWhatTheListHeld) {
    // Two stale entries, under a name that no real port should have, show whether the list is
    // replaced or merely appended to. On a machine without ports the loop has nothing to check.
    const ports::PortEntry stale{"Stale entry (not-a-port)", "not-a-port"};
    QList<ports::PortEntry> list{stale, stale};
    ports::EnumerateSerialPorts(list);
    for (const ports::PortEntry& entry : list) {
        EXPECT_NE(entry.portName, stale.portName);
    }
}

// Runs against whatever ports this machine has, none included.
TEST(EnumerateSerialPorts, givesEveryPortAShownTextEndingInItsName) {
    QList<ports::PortEntry> list;
    ports::EnumerateSerialPorts(list);
    for (const ports::PortEntry& entry : list) {
        // An empty name would let the checks below pass without meaning, since any text ending in
        // " ()" would do.
        EXPECT_FALSE(entry.portName.isEmpty());
        EXPECT_TRUE(entry.displayText == entry.portName ||
                    entry.displayText.endsWith(" (" + entry.portName + ")"))
            << entry.displayText.toStdString();
#ifndef Q_OS_WIN
        EXPECT_EQ(ports::portNameFromText(entry.displayText), "/dev/" + entry.portName);
#endif
    }
}

} // namespace
