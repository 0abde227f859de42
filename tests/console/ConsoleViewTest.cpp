// The link's calls on the console's view, as the events the sequencer acts on.
#include "ConsoleView.h"

#include <gtest/gtest.h>

namespace {

// Every event as one line of text.
class EventLog : public console::LinkEvents {
public:
    // Each override writes a word for the kind of event and then its argument, so one comparison
    // of `lines` checks kind, value and order together.
    void blockReceived(const QString& text) override { lines << "block " + text; }
    void adapterAnswered() override { lines << "adapter"; }
    void deviceAddressed(int address) override {
        lines << QStringLiteral("address %1").arg(address);
    }
    void devicesListed(const QStringList& addresses) override {
        // The addresses are joined into one line, so 6 and 12 give "devices 6,12" and the list
        // still counts as a single event.
        lines << "devices " + addresses.join(QLatin1Char(','));
    }
    void searchUnavailable() override { lines << "no search"; }
    void firmwareAccepted(const QString& version) override { lines << "firmware " + version; }
    void passStarted(qint32 address) override { lines << QStringLiteral("pass %1").arg(address); }
    void portOpenFailed(const QString& reason) override { lines << "open failed " + reason; }
    void failed(const QString& text) override { lines << "failed " + text; }

    QStringList lines;
};

// A block's text runs from the leading @ to the last #, which is why "@12#34#6" gives "12#34" and
// "@#2" gives an empty block, still reported. The pass entries carry their line break, and only
// the number after PE reaches the event.
TEST(ConsoleView, turnsTheLinksLogLinesIntoEvents) {
    const struct {
        const char* entry;
        const char* event;
    } cases[] = {
        {"@AR488 GPIB controller, ver. 0.53.04#50", "block AR488 GPIB controller, ver. 0.53.04"},
        {"@#2", "block "},
        {"@12#34#6", "block 12#34"},
        {"Send: eor / auto0", "adapter"},
        {"Set addr. GPIB to 6", "address 6"},
        {"PE61440\r\n", "pass 61440"},
        {"PE63487\r\n", "pass 63487"},
        {"This adapter cannot search the GPIB bus. Type the instrument's GPIB address (1 to 30) "
         "into GPIB Devices and click Marconi 2955 ?",
         "no search"},
        {"Could not open /dev/ttyUSB0: Permission denied",
         "open failed Could not open /dev/ttyUSB0: Permission denied"},
    };
    for (const auto& each : cases) {
        // The log is declared before the view that reports to it, and both are new for each case,
        // so no event of one entry can show up in the next.
        EventLog events;
        console::ConsoleView view(events, QString(), QString());
        view.appendLog(QString::fromUtf8(each.entry));
        // The whole list is compared, so an entry that brings a second event fails just as one
        // that brings none.
        EXPECT_EQ(events.lines, QStringList{QString::fromUtf8(each.event)}) << each.entry;
    }
}

// Some of these are near misses of lines that do count: "PE61440" lacks the line break, "PEx" has
// no number, and the firmware caption names no version. The information message gives no event
// either, unlike an error box.
TEST(ConsoleView, passesOverTheLinesNoStepDependsOn) {
    EventLog events;
    console::ConsoleView view(events, QString(), QString());
    for (const char* entry :
         {"Connected to /dev/ttyACM0", "Searching GPIB devices...", "Listing GPIB listeners...",
          "Ver.Firm.?", "Firmware ver.: 0", "PE61440", "PEx\r\n"})
        view.appendLog(QString::fromUtf8(entry));
    view.informationMessage(QStringLiteral("EEPROM readed..."));
    view.setFirmwareCaption(QStringLiteral("Firmware Version"));
    // One view takes all the entries, so the joined lines in the message show which event came
    // through.
    EXPECT_TRUE(events.lines.isEmpty()) << events.lines.join(QLatin1Char('|')).toStdString();
}

// The three calls must give three events in the order they were made. Only the version is taken
// from the caption, and the error's text passes with its line break inside, as one event.
TEST(ConsoleView, reportsAcceptedFirmwareListedDevicesAndErrorBoxes) {
    EventLog events;
    console::ConsoleView view(events, QStringLiteral("ttyACM0"), QStringLiteral("None"));
    view.setFirmwareCaption(QStringLiteral("Firmware Version: 213"));
    view.setDevicesList({QStringLiteral("6"), QStringLiteral("12")});
    view.errorBox(QStringLiteral("Could not find 2955 device\r\nPlease, check it and try again."));
    EXPECT_EQ(
        events.lines,
        QStringList({"firmware 213", "devices 6,12",
                     "failed Could not find 2955 device\r\nPlease, check it and try again."}));
}

// Both texts come from the constructor; a later setDevicesText() replaces the devices text, and
// devicesText() must then give the new one.
TEST(ConsoleView, holdsThePortTextAndTheDevicesText) {
    EventLog events;
    console::ConsoleView view(events, QStringLiteral("/dev/ttyACM0"), QStringLiteral("7"));
    EXPECT_EQ(view.portText(), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(view.devicesText(), QStringLiteral("7"));
    view.setDevicesText(QStringLiteral("12"));
    EXPECT_EQ(view.devicesText(), QStringLiteral("12"));
}

} // namespace
