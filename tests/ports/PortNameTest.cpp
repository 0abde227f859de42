/*
 * Checks how the text shown for a port is turned into the device name to open. The Windows and the
 * Linux rule are separate functions, each run over its own table, and both are tested on every
 * platform. The Windows rule looks for "COM" and a closing parenthesis; the Linux rule takes a
 * path, a bare name or the name in the last parentheses. Only the test of the initial port name
 * depends on the platform it is built for.
 */
#include "PortName.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An unset `portName` means that the text names no port. That differs from the bare prefix, which
// the Windows rule returns when it finds "COM" but cannot cut a name out.
struct PortTextCase {
    const char* behaviour;
    QString text;
    std::optional<QString> portName;
};

// "\\.\" is four characters: two backslashes, a full stop, a backslash.
const QString kPrefix = QStringLiteral("\\\\.\\");

// The name runs from the first "COM" up to the first ")" of the whole text. "(COM3)" and "(COM12)"
// give four and five characters and are kept; "COM123" has six and leaves the prefix alone. In
// "COMx (COM3)" the cut starts at the first "COM" and is ten characters long, so it fails too. In
// "(a) COM3)" the first ")" comes before "COM", with the same result.
const PortTextCase kWindowsCases[] = {
    {"a friendly name gives its COM port", "USB Serial Device (COM3)", kPrefix + "COM3"},
    {"a two-digit COM port is taken whole", "Arduino Mega (COM12)", kPrefix + "COM12"},
    {"a three-digit COM port gives the prefix alone", "Device (COM123)", kPrefix},
    {"COM typed alone has no parenthesis: prefix alone", "COM7", kPrefix},
    {"a parenthesis before COM gives the prefix alone", "(a) COM3)", kPrefix},
    {"lower-case com names no port", "com3 (x)", std::nullopt},
    {"an empty text names no port", "", std::nullopt},
    {"a text without COM names no port", "Arduino Mega 2560 (ttyACM0)", std::nullopt},
    {"the first COM counts, not a later one", "COMx (COM3)", kPrefix},
    {"characters after the parenthesis do not matter", "Port (COM4) spare", kPrefix + "COM4"},
    {"the first parenthesis counts", "X (COM5)) (COM6)", kPrefix + "COM5"},
    {"COM with five characters before the parenthesis", "COMAB)", kPrefix + "COMAB"},
};

// A text that starts with a slash is taken as a path before parentheses are looked at, so "/dev/x
// (ttyS0)" stays whole. Any other name is put under /dev, which is why slashes and dot names are
// refused: they could lead out of that directory. The row with the NUL passes the length 11 (8 + 1
// + 2 characters), as the string would otherwise end at the NUL and look like a plain path.
const PortTextCase kLinuxCases[] = {
    {"a name in trailing parentheses opens under /dev", "Arduino Mega 2560 (ttyACM0)",
     "/dev/ttyACM0"},
    {"a bare port name opens under /dev", "ttyUSB0", "/dev/ttyUSB0"},
    {"a path opens as it stands", "/dev/pts/3", "/dev/pts/3"},
    {"a path with a blank opens as it stands", "/tmp/my port", "/tmp/my port"},
    {"a path ending in parentheses is still a path", "/dev/x (ttyS0)", "/dev/x (ttyS0)"},
    {"blanks around the text are ignored", "  Arduino Uno (ttyACM1)\t", "/dev/ttyACM1"},
    {"blanks around a bare name are ignored", " ttyS0 ", "/dev/ttyS0"},
    {"an empty text names no port", "", std::nullopt},
    {"blanks only name no port", "   ", std::nullopt},
    {"a description without parentheses names no port", "USB Serial", std::nullopt},
    {"a slash inside the parentheses is no port name", "Device (../../etc/passwd)", std::nullopt},
    {"a blank inside the parentheses is no port name", "Device (tty S0)", std::nullopt},
    {"empty parentheses name no port", "Device ()", std::nullopt},
    {"a dot inside the parentheses is no port name", "Device (.)", std::nullopt},
    {"two dots inside the parentheses are no port name", "Device (..)", std::nullopt},
    {"two dots alone are no port name", "..", std::nullopt},
    {"a relative path is no port name", "dev/ttyS0", std::nullopt},
    {"a closing parenthesis without an opening one names no port", "ttyS0)", std::nullopt},
    {"nested parentheses name no port", "Device (a (ttyS0))", std::nullopt},
    {"the last parentheses count", "Arduino (www.arduino.cc) Uno (ttyACM0)", "/dev/ttyACM0"},
    {"a control character is no port name", QStringLiteral("tty\u0001S0"), std::nullopt},
    {"a path with a NUL in it is refused", QString::fromUtf16(u"/dev/tty\0S0", 11), std::nullopt},
    {"a Windows friendly name gives its COM name under /dev", "USB Serial Device (COM3)",
     "/dev/COM3"},
};

// Two fixtures are needed although they are alike: a table instantiated on a shared one would run
// through both rules.
class WindowsPortNameTest : public testing::TestWithParam<PortTextCase> {};
class LinuxPortNameTest : public testing::TestWithParam<PortTextCase> {};

TEST_P(WindowsPortNameTest, mapsTheShownTextToTheDevice) {
    // Compares optionals, so a missing name and an empty one are different results.
    EXPECT_EQ(ports::windowsPortName(GetParam().text), GetParam().portName) << GetParam().behaviour;
}

TEST_P(LinuxPortNameTest, mapsTheShownTextToTheDevice) {
    EXPECT_EQ(ports::linuxPortName(GetParam().text), GetParam().portName) << GetParam().behaviour;
}

// Both tables can use the prefix PortTexts because the fixture's name is part of the full test
// name.
INSTANTIATE_TEST_SUITE_P(PortTexts, WindowsPortNameTest, testing::ValuesIn(kWindowsCases));
INSTANTIATE_TEST_SUITE_P(PortTexts, LinuxPortNameTest, testing::ValuesIn(kLinuxCases));

// Windows counts its serial ports from 1 and Linux from 0, so the second port is COM2 on one and
// ttyS1 on the other.
TEST(InitialPortName, isTheSecondSerialPortOfThisPlatform) {
#ifdef Q_OS_WIN
    EXPECT_EQ(ports::initialPortName(), QString("\\\\.\\COM2"));
#else
    EXPECT_EQ(ports::initialPortName(), QString("/dev/ttyS1"));
#endif
}

} // namespace
