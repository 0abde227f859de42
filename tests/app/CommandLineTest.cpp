// The command line: --port puts its text in the port box after the fill.
#include "CommandLine.h"
#include "WindowTestSupport.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

using guitest::control;
using guitest::FakePorts;
using Outcome = CommandLine::Outcome;

// A missing option and an empty one are told apart: nullopt stands for no --port at all, while
// --port "" gives a port that holds an empty text.
struct ParseCase {
    QStringList arguments;
    Outcome outcome;
    std::optional<QString> port;
};

// Each list begins with the program's name, as a real command line does. A word that belongs to no
// option is an unknown command, even when it looks like a device path, while an unknown option or
// a --port without its value fails.
TEST(CommandLineParsing, acceptsOnlyPortHelpAndVersionBesideQtsOwnOptions) {
    const ParseCase cases[] = {
        {{"marconi-eeprom"}, Outcome::Run, std::nullopt},
        {{"marconi-eeprom", "--port", "/dev/pts/7"}, Outcome::Run, QStringLiteral("/dev/pts/7")},
        {{"marconi-eeprom", "--port=Arduino Uno (ttyACM0)"},
         Outcome::Run,
         QStringLiteral("Arduino Uno (ttyACM0)")},
        {{"marconi-eeprom", "--port", ""}, Outcome::Run, QString()},
        {{"marconi-eeprom", "--help"}, Outcome::ShowHelp, std::nullopt},
        {{"marconi-eeprom", "-h"}, Outcome::ShowHelp, std::nullopt},
        {{"marconi-eeprom", "--help-all"}, Outcome::ShowHelp, std::nullopt},
        {{"marconi-eeprom", "--version"}, Outcome::ShowVersion, std::nullopt},
        {{"marconi-eeprom", "--port"}, Outcome::Fail, std::nullopt},
        {{"marconi-eeprom", "--baud", "9600"}, Outcome::Fail, std::nullopt},
        {{"marconi-eeprom", "/dev/ttyUSB0"}, Outcome::UnknownCommand, std::nullopt},
        // Qt's own options are the application object's: they pass, with their values.
        {{"marconi-eeprom", "-platform", "offscreen", "--port", "ttyACM0"},
         Outcome::Run,
         QStringLiteral("ttyACM0")},
        {{"marconi-eeprom", "-style=fusion", "-reverse"}, Outcome::Run, std::nullopt},
        {{"marconi-eeprom", "reed"}, Outcome::UnknownCommand, std::nullopt},
    };
    for (const ParseCase& parseCase : cases) {
        // All cases share the same checks, so the trace adds the command line to a failure's
        // message.
        SCOPED_TRACE(parseCase.arguments.join(QLatin1Char(' ')).toStdString());
        // A new object for each case, so that nothing from an earlier parse can carry over.
        CommandLine commandLine;
        EXPECT_EQ(commandLine.parse(parseCase.arguments), parseCase.outcome);
        // The port is compared for Run alone; in the other rows the nullopt is not checked.
        if (parseCase.outcome == Outcome::Run) {
            EXPECT_EQ(commandLine.portText(), parseCase.port);
        }
        // Both refusals must bring a text that says what was wrong.
        if (parseCase.outcome == Outcome::Fail || parseCase.outcome == Outcome::UnknownCommand) {
            EXPECT_FALSE(commandLine.errorText().isEmpty());
        }
    }
}

// The given path is not among the two listed ports, so the box can show it only because applyTo()
// put it there, and portChoice() must report that same text.
TEST(CommandLinePort, putsItsTextInThePortBoxAfterTheListIsFilled) {
    FakePorts ports;
    ports.set({QStringLiteral("ttyS0"), QStringLiteral("Arduino Uno (ttyACM0)")});
    guitest::TestWindow window(ports.enumerator());
    CommandLine commandLine;
    ASSERT_EQ(commandLine.parse({"marconi-eeprom", "--port", "/dev/pts/7"}), Outcome::Run);
    commandLine.applyTo(window);

    auto* box = control<QComboBox>(window, "cbPorts");
    // The lines below use the pointer, so the test has to stop here if the box is not found.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(window.portChoice().shownText, QStringLiteral("/dev/pts/7"));
    // Still the two ports of the list: the text is shown without becoming an entry.
    EXPECT_EQ(box->count(), 2);
}

// With no --port, applyTo() must leave the box as it was filled. The fill shows the Arduino's port
// although ttyS0 comes first in the list.
TEST(CommandLinePort, withoutItTheFillDecidesTheShownText) {
    FakePorts ports;
    ports.set({QStringLiteral("ttyS0"), QStringLiteral("Arduino Uno (ttyACM0)")});
    guitest::TestWindow window(ports.enumerator());
    CommandLine commandLine;
    ASSERT_EQ(commandLine.parse({"marconi-eeprom"}), Outcome::Run);
    commandLine.applyTo(window);
    EXPECT_EQ(window.portChoice().shownText, QStringLiteral("Arduino Uno (ttyACM0)"));
}

} // namespace
