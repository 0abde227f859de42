// read --verify, read --quick and verify against benches that lag, cut or
// double their replies, on simulated time: the instrument's image written, or
// exit code 8 and nothing written, never a file with a wrong byte and exit 0.
#include "ConsoleFiles.h"
#include "ConsoleRig.h"
#include "HostileBenches.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using console::ExitCode;
using consoletest::ConsoleRig;
using consoletest::fileBytes;
using consoletest::imageFile;
using consoletest::makeFile;

// The original firmware passes on one value a pass: a paced read's reads
// count as its passes, the first read, the nine of the check of the replies,
// the second read and the reads again.
constexpr hostile::ReadCounts kPacedReads{{1, 2048}, {2058, 4105}, {4106, 4400}};

struct Command {
    const char* name;
    QStringList arguments;
    // A read saves its image; verify compares with a file of the true image.
    bool compares;
};

const Command kCommands[] = {
    {"verifyingRead", {QStringLiteral("read"), QStringLiteral("--verify")}, false},
    {"quickRead", {QStringLiteral("read"), QStringLiteral("--quick")}, false},
    {"verifyAgainstTheTrueImage", {QStringLiteral("verify")}, true},
};

struct CommandBench {
    hostile::Bench bench;
    Command command;
};

std::vector<CommandBench> commandBenches() {
    std::vector<CommandBench> all;
    for (const hostile::Bench& bench : hostile::benches(kPacedReads)) {
        for (const Command& command : kCommands)
            all.push_back({bench, command});
    }
    return all;
}

class HostileCommand : public ::testing::TestWithParam<CommandBench> {
protected:
    QTemporaryDir directory;
};

TEST_P(HostileCommand, writesTheInstrumentsImageOrRefusesNeverAWrongByte) {
    const hostile::Bench& bench = GetParam().bench;
    const Command& command = GetParam().command;
    sim::SimConfig config;
    config.image = bench.image;
    if (bench.fault)
        bench.fault(config);
    ConsoleRig rig(config);
    QStringList arguments = command.arguments;
    arguments << QStringLiteral("--port") << ConsoleRig::devicePath();
    const QString file = directory.filePath(QStringLiteral("image.bin"));
    if (command.compares) {
        ASSERT_TRUE(makeFile(file, imageFile(file, rig.instrumentImage())));
        arguments << file;
    } else {
        arguments << QStringLiteral("-o") << file;
    }
    const ExitCode code = rig.run(arguments);
    const QStringList err = rig.streams.errLines();
    if (command.compares) {
        // A file of the true image is found equal, or the bench is refused:
        // never a difference that is not there.
        EXPECT_TRUE(code == ExitCode::Success || code == ExitCode::ReadsDisagree)
            << int(code) << ": " << err.join(QLatin1Char('\n')).toStdString();
        if (code == ExitCode::Success) {
            EXPECT_EQ(rig.streams.outLines().last(),
                      QStringLiteral("Equal: all 2048 addresses alike (low bytes compared)."));
        }
        return;
    }
    if (code == ExitCode::Success) {
        EXPECT_NE(bench.outcome, hostile::Outcome::Refused) << "verified, not refused";
        EXPECT_EQ(fileBytes(file), imageFile(file, rig.instrumentImage()))
            << "a file with a wrong byte";
        return;
    }
    EXPECT_NE(bench.outcome, hostile::Outcome::Exact) << err.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(code, ExitCode::ReadsDisagree) << err.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(file));
    if (!bench.refusalNames.isEmpty()) {
        EXPECT_TRUE(err.join(QLatin1Char('\n')).contains(bench.refusalNames))
            << err.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Benches, HostileCommand, ::testing::ValuesIn(commandBenches()),
                         [](const ::testing::TestParamInfo<CommandBench>& test) {
                             return std::string(test.param.bench.name) + "_" +
                                    test.param.command.name;
                         });

} // namespace
