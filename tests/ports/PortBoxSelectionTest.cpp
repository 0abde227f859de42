/*
 * Checks which entry of a port list is preselected and whether Open gets enabled, by running
 * ports::choosePortBoxSelection() over two tables. The first table fixes the order of preference:
 * "Arduino" in the text, then a Prologix by text or serial number, then a known USB id, and last
 * the final entry of the list. The second table takes the known USB ids one by one, under a text
 * that gives nothing away. Entries are built by plain() and usb(), which differ in whether the
 * entry carries USB ids. No real port is touched.
 */
#include "PortBoxSelection.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ports::PortEntry;

// A port the system describes only by its text, like a built-in serial port.
PortEntry plain(const char* displayText) {
    // The port name is empty and the USB ids stay unset, so the text is all that the selection can
    // go by.
    return {displayText, {}};
}

// The serial number defaults to empty, which suits the entries that are to be recognised by their
// ids or not at all.
PortEntry usb(const char* displayText, quint16 vendorId, quint16 productId,
              const char* serialNumber = "") {
    return {displayText, {}, vendorId, productId, serialNumber};
}

// A Prologix GPIB-USB controller as Linux names it, and as Windows does: under
// the FTDI driver's name, with only the serial number to tell.
const PortEntry kPrologixByText =
    usb("Prologix GPIB-USB Controller (ttyUSB2)", 0x0403, 0x6001, "PXFJ8A3B");
// Has the same vendor and product id as kFtdi below, so only the leading "PX" of the serial number
// lifts it above an ordinary bridge. These constants have to stay above kSelectionCases, which
// copies them while the file's globals are initialised in order.
const PortEntry kPrologixBySerial = usb("USB Serial Port (COM5)", 0x0403, 0x6001, "PXHQ2J1C");
const PortEntry kCh340 = usb("QinHeng Electronics USB Serial (ttyUSB0)", 0x1A86, 0x7523);
const PortEntry kFtdi = usb("FTDI FT232R USB UART (ttyUSB1)", 0x0403, 0x6001, "A50285BI");

// `selectedIndex` counts from 0 and is -1 for an empty list. A false `enableOpen` means that the
// button is left as it is, not that it gets disabled.
struct SelectionCase {
    const char* behaviour;
    QList<PortEntry> entries;
    int selectedIndex;
    bool enableOpen;
};

// Most rows end in an unremarkable port, so that a match gives another index than the fallback to
// the last entry. For {kFtdi, kCh340, kPrologixBySerial, ttyS0} the fallback would give 3 and the
// first bridge 0; the expected 2 can only come from the Prologix. Within one rank the first entry
// wins, while the fallback takes the last. Letter case counts for "Arduino" and for the "PX" of a
// serial number, but not for the Prologix name. A new row should keep its expected index apart
// from the fallback in the same way.
const SelectionCase kSelectionCases[] = {
    {"no ports selects nothing and leaves Open alone", {}, -1, false},
    {"one port without Arduino is selected, Open left alone", {plain("ttyS0")}, 0, false},
    {"without anything recognised the last port is selected",
     {plain("ttyS0"), plain("USB Serial (ttyUSB0)"), plain("Bluetooth Link (rfcomm0)")},
     2,
     false},
    {"an Arduino is preferred over later ports",
     {plain("ttyS0"), plain("Arduino Mega 2560 (ttyACM0)"), plain("ttyS1")},
     1,
     true},
    {"of two Arduinos the first is selected",
     {plain("ttyS0"), plain("Arduino Uno (ttyACM1)"), plain("Arduino Mega 2560 (ttyACM0)")},
     1,
     true},
    {"Arduino anywhere in the text counts",
     {plain("USB Serial Device (COM3)"), plain("Genuine Arduino Nano (COM4)")},
     1,
     true},
    {"lower-case arduino is not preferred",
     {plain("arduino clone (ttyUSB0)"), plain("ARDUINO (ttyUSB1)"), plain("Other (ttyUSB2)")},
     2,
     false},
    {"lower-case arduino before a real match loses to it",
     {plain("arduino clone (ttyUSB0)"), plain("Arduino Uno (ttyACM0)"), plain("Other (ttyUSB2)")},
     1,
     true},
    {"an Arduino in the last place is selected and enables Open",
     {plain("ttyS0"), plain("ttyS1"), plain("Arduino Uno (ttyACM0)")},
     2,
     true},
    {"two ports with the same text: the last one is selected",
     {plain("ttyS0"), plain("ttyS0")},
     1,
     false},
    {"an Arduino after a Prologix and a bridge still wins",
     {kPrologixByText, kCh340, plain("Arduino Uno (ttyACM0)")},
     2,
     true},
    {"an Arduino by text wins over an Arduino by vendor id alone",
     {usb("Genuino Uno (ttyACM1)", 0x2341, 0x0043), plain("Arduino Uno (ttyACM0)")},
     1,
     true},
    {"a Prologix is found by its text", {plain("ttyS0"), kPrologixByText, plain("ttyS1")}, 1, true},
    {"the Prologix name counts in any letter case",
     {plain("ttyS0"), plain("PROLOGIX GPIB-USB (COM5)"), plain("ttyS1")},
     1,
     true},
    {"a Prologix is found by its serial number under the chip's name",
     {plain("ttyS0"), kPrologixBySerial, plain("ttyS1")},
     1,
     true},
    {"PX inside a serial number names no Prologix",
     {usb("Other (ttyUSB0)", 0x1234, 0x0001, "A1PX2"), plain("ttyS1")},
     1,
     false},
    {"lower-case px at the start names no Prologix",
     {usb("Other (ttyUSB0)", 0x1234, 0x0001, "px12"), plain("ttyS1")},
     1,
     false},
    {"a Prologix wins over a bridge listed before it",
     {kFtdi, kCh340, kPrologixBySerial, plain("ttyS0")},
     2,
     true},
    {"of two Prologix controllers the first is selected",
     {plain("ttyS0"), kPrologixBySerial, kPrologixByText},
     1,
     true},
    {"of two bridges the first is selected",
     {plain("ttyS0"), kFtdi, kCh340, plain("ttyS1")},
     1,
     true},
    {"a bridge vendor with another product is not recognised",
     {usb("FTDI FT2232H (ttyUSB0)", 0x0403, 0x6010), plain("ttyS1")},
     1,
     false},
    {"a bridge product under another vendor is not recognised",
     {usb("Other (ttyUSB0)", 0x1234, 0x7523), plain("ttyS1")},
     1,
     false},
    {"a bridge vendor without a product id is not recognised",
     {{"QinHeng (ttyUSB0)", "ttyUSB0", 0x1A86, std::nullopt, {}}, plain("ttyS1")},
     1,
     false},
    {"an Arduino vendor id needs no product id",
     {{"Genuino (ttyACM0)", "ttyACM0", 0x2341, std::nullopt, {}}, plain("ttyS1")},
     0,
     true},
};

class PortBoxSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(PortBoxSelectionTest, selectsThePreferredEntry) {
    const SelectionCase& c = GetParam();
    // The function gets only the list and returns both answers together, so the rule can be tested
    // without a window or a combo box.
    const ports::PortBoxSelection selection = ports::choosePortBoxSelection(c.entries);
    EXPECT_EQ(selection.selectedIndex, c.selectedIndex) << c.behaviour;
    EXPECT_EQ(selection.enableOpen, c.enableOpen) << c.behaviour;
}

// Each row becomes a test of its own, numbered by its place in the table; the `behaviour` text in
// the failure message tells which rule broke.
INSTANTIATE_TEST_SUITE_P(PortLists, PortBoxSelectionTest, testing::ValuesIn(kSelectionCases));

// `chip` only labels a failure. It is not put into the entry, so the selection cannot profit from
// it.
struct BridgeCase {
    const char* chip;
    quint16 vendorId;
    quint16 productId;
};

// A bridge counts only as a pair of vendor and product id: the table above shows that 0x0403 with
// 0x6010, or 0x7523 under another vendor, is not recognised. The two Arduino rows match by vendor
// alone, so their product ids are just examples.
const BridgeCase kBridgeCases[] = {
    {"CH340", 0x1A86, 0x7523},
    {"CH341", 0x1A86, 0x5523},
    {"FTDI FT232R", 0x0403, 0x6001},
    {"FTDI FT232H", 0x0403, 0x6014},
    {"FTDI FT-X", 0x0403, 0x6015},
    {"Silicon Labs CP210x", 0x10C4, 0xEA60},
    {"Silicon Labs CP2105", 0x10C4, 0xEA70},
    {"Arduino LLC board", 0x2341, 0x0042},
    {"Arduino SRL board", 0x2A03, 0x0043},
};

class KnownBridgeTest : public testing::TestWithParam<BridgeCase> {};

// The text is what a clone reports: nothing that names an adapter.
TEST_P(KnownBridgeTest, isSelectedOverUnknownPortsAndEnablesOpen) {
    const BridgeCase& c = GetParam();
    // The bridge sits in the middle on purpose: index 0 would mean that the first entry was taken,
    // index 2 that the fallback to the last one was used. Only recognising the ids gives 1.
    const QList<PortEntry> entries{
        plain("ttyS0"), usb("USB Serial (ttyUSB0)", c.vendorId, c.productId), plain("ttyS1")};
    const ports::PortBoxSelection selection = ports::choosePortBoxSelection(entries);
    EXPECT_EQ(selection.selectedIndex, 1) << c.chip;
    EXPECT_TRUE(selection.enableOpen) << c.chip;
}

INSTANTIATE_TEST_SUITE_P(UsbIds, KnownBridgeTest, testing::ValuesIn(kBridgeCases));

} // namespace
