// The commands' arguments: what each command takes, and which word is a command.
#include "ConsoleCommandLine.h"

#include <gtest/gtest.h>

namespace {

using console::Command;
using console::ParsedCommandLine;
using Outcome = ParsedCommandLine::Outcome;

// The functions under test get the whole argument list with the program's own name in front, so
// the cases below give only what follows it.
QStringList program(const QStringList& arguments) {
    return QStringList{QStringLiteral("marconi-eeprom")} + arguments;
}

// The cases turn on which word an option swallows. In "--port read" the word read is the port's
// value, so no command is named; in "-o read verify" read goes to -o and verify is the command.
// After "--" a word is no option, so read counts. The match is exact, so "Read" names nothing, and
// neither does a lone device path.
TEST(ConsoleCommandLine, namesACommandOnlyAsTheFirstWordThatIsNoOptionOrValue) {
    const struct {
        QStringList arguments;
        bool command;
    } cases[] = {
        {{}, false},
        {{"--port", "/dev/ttyACM0"}, false},
        {{"read", "--port", "x"}, true},
        {{"verify"}, true},
        {{"compare", "a.bin", "b.bin"}, true},
        {{"convert"}, true},
        {{"--port", "read"}, false},
        {{"--port", "/dev/ttyACM0", "read", "-o", "a.bin"}, true},
        {{"-o", "read", "verify"}, true},
        {{"--port=read"}, false},
        {{"--", "read"}, true},
        {{"/dev/ttyUSB0"}, false},
        {{"Read"}, false},
        {{"--help"}, false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(console::namesConsoleCommand(program(each.arguments)), each.command)
            << each.arguments.join(QLatin1Char(' ')).toStdString();
}

// -o and --output are one option that may be repeated, and the outputs keep the order in which
// they were given.
TEST(ConsoleCommandLine, takesWhatEachCommandNeeds) {
    const ParsedCommandLine read = console::parseConsoleCommandLine(
        program({"read", "--port", "ttyACM0", "-o", "a.bin", "--output", "b.csv", "--verify",
                 "--address", "7"}));
    // The request is looked at only when the outcome is Run, so the test ends here otherwise.
    ASSERT_EQ(read.outcome, Outcome::Run);
    EXPECT_EQ(read.request.command, Command::Read);
    EXPECT_EQ(read.request.portText, QStringLiteral("ttyACM0"));
    EXPECT_EQ(read.request.outputs, QStringList({"a.bin", "b.csv"}));
    EXPECT_TRUE(read.request.verifyTwice);
    EXPECT_EQ(read.request.gpibAddress, 7);

    // A port text may hold spaces when it contains a port's name, as ttyACM0 in brackets here; "my
    // adapter" is refused further down.
    const ParsedCommandLine verify = console::parseConsoleCommandLine(
        program({"verify", "--port", "Arduino Uno (ttyACM0)", "backup.hex"}));
    ASSERT_EQ(verify.outcome, Outcome::Run);
    EXPECT_EQ(verify.request.command, Command::Verify);
    EXPECT_EQ(verify.request.files, QStringList{"backup.hex"});
    // Without --address the request holds no address, which is what leaves a search to be made.
    EXPECT_FALSE(verify.request.gpibAddress);

    for (const auto& [name, command] :
         {std::pair{"compare", Command::Compare}, std::pair{"convert", Command::Convert}}) {
        const ParsedCommandLine parsed =
            console::parseConsoleCommandLine(program({name, "a.csv", "b.bin"}));
        ASSERT_EQ(parsed.outcome, Outcome::Run) << name;
        EXPECT_EQ(parsed.request.command, command);
        // The order of the two files must survive parsing: convert takes the image first and the
        // new file second.
        EXPECT_EQ(parsed.request.files, QStringList({"a.csv", "b.bin"}));
    }
}

// None of these lines has the files or the port its command needs, yet the answer is help or
// version and not a usage error: these options are looked at before the command's needs.
TEST(ConsoleCommandLine, answersHelpAndVersionWhateverTheCommand) {
    EXPECT_EQ(console::parseConsoleCommandLine(program({"read", "--help"})).outcome,
              Outcome::ShowHelp);
    EXPECT_EQ(console::parseConsoleCommandLine(program({"compare", "-h"})).outcome,
              Outcome::ShowHelp);
    EXPECT_EQ(console::parseConsoleCommandLine(program({"convert", "--help-all"})).outcome,
              Outcome::ShowHelp);
    EXPECT_EQ(console::parseConsoleCommandLine(program({"verify", "--version"})).outcome,
              Outcome::ShowVersion);
}

// Apart from the refusal it is after, a case is mostly complete, so that no other message can come
// first. The addresses 0 and 31 lie just outside the range of 1 to 30, and "6x" shows that the
// whole text must be a number, not just its start. In "-o a.bin b.bin" the option takes one value,
// so b.bin is left over as a stray word.
TEST(ConsoleCommandLine, refusesWhatACommandDoesNotTakeOrLacks) {
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"read", "-o", "a.bin"}, "read needs --port TEXT, the adapter's serial port."},
        {{"read", "--port", "ttyACM0"}, "read needs at least one -o FILE."},
        {{"read", "--port", "ttyACM0", "-o", "a.bin", "b.bin"}, "read takes each FILE after -o."},
        {{"read", "--port", "my adapter", "-o", "a.bin"},
         "--port \"my adapter\" names no serial port: give its device (/dev/ttyACM0) or its "
         "name (ttyACM0)."},
        {{"read", "--port", "ttyACM0", "-o", "a.bin", "--address", "31"},
         "--address takes a GPIB address from 1 to 30, not \"31\"."},
        {{"read", "--port", "ttyACM0", "-o", "a.bin", "--address", "0"},
         "--address takes a GPIB address from 1 to 30, not \"0\"."},
        {{"read", "--port", "ttyACM0", "-o", "a.bin", "--address", "6x"},
         "--address takes a GPIB address from 1 to 30, not \"6x\"."},
        {{"verify", "--port", "ttyACM0"}, "verify takes one FILE, the saved image."},
        {{"verify", "--port", "ttyACM0", "a.bin", "b.bin"},
         "verify takes one FILE, the saved image."},
        {{"verify", "--port", "ttyACM0", "--verify", "a.bin"}, "verify takes no --verify."},
        {{"verify", "--port", "ttyACM0", "-o", "b.bin", "a.bin"}, "verify takes no -o."},
        {{"compare", "a.bin"}, "compare takes two FILEs, the images."},
        {{"compare", "--port", "ttyACM0", "a.bin", "b.bin"}, "compare takes no --port."},
        {{"convert", "a.bin", "b.hex", "c.csv"},
         "convert takes two FILEs, the image and the new file."},
        {{"convert", "--address", "6", "a.bin", "b.hex"}, "convert takes no --address."},
        {{"read", "--port"}, "Missing value after '--port'."},
        {{"read", "--frobnicate"}, "Unknown option 'frobnicate'."},
    };
    for (const auto& each : cases) {
        const ParsedCommandLine parsed = console::parseConsoleCommandLine(program(each.arguments));
        EXPECT_EQ(parsed.outcome, Outcome::Usage)
            << each.arguments.join(QLatin1Char(' ')).toStdString();
        // The message is compared whole, so a change to a single word of it in the program must be
        // made here too.
        EXPECT_EQ(parsed.error, QString::fromUtf8(each.error));
    }
}

} // namespace
