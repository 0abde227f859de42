// The files a command makes: checked before anything is read, created new,
// never left half written.
#include "OutputFiles.h"
#include "ConsoleFiles.h"
#include "RecordingStreams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using console::ExitCode;
using consoletest::fileBytes;
using consoletest::imageFile;
using consoletest::makeFile;

// Google Test builds a new fixture object for each test, so every test starts with an empty
// temporary directory of its own, and QTemporaryDir removes it with its files when the test ends.
class OutputFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }

    QTemporaryDir directory;
};

TEST_F(OutputFiles, takeTheirFormFromTheExtensionInAnyCase) {
    // The extensions differ in case on purpose: "b.HEX" and "c.Csv" must give the same form as
    // their lower-case spellings, and the files must stay in the order the paths were given.
    const console::OutputPlan plan =
        console::planOutputFiles({path("a.bin"), path("b.HEX"), path("c.Csv")});
    ASSERT_FALSE(plan.failure);
    ASSERT_EQ(plan.files.size(), 3);
    EXPECT_EQ(plan.files[0].format, image::ImageFormat::Bin);
    EXPECT_EQ(plan.files[1].format, image::ImageFormat::Hex);
    EXPECT_EQ(plan.files[2].format, image::ImageFormat::Csv);
}

TEST_F(OutputFiles, refuseANameWithoutAFormANameTwiceAndANameTaken) {
    // Three kinds of taken name: a plain file, a folder that carries a valid extension, and a link
    // whose target does not exist.
    ASSERT_TRUE(makeFile(path("taken.bin"), "x"));
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("folder.bin")));
    // QFile::exists() follows links and answers false for a dangling one, so a check that relied
    // on it alone would take this name as free.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling.csv")));
    // The same file as path("a.bin") in another spelling: comparing the strings as typed would not
    // find the repeat. The message must quote the spelling that was given second.
    const QString twice = directory.path() + QStringLiteral("/./a.bin");
    const struct {
        QStringList paths;
        ExitCode code;
        QString message;
    } cases[] = {
        {{path("a.bin"), path("a.txt")},
         ExitCode::Usage,
         path("a.txt") + QStringLiteral(": the name must end in .bin, .hex or .csv, which names "
                                        "the file's form.")},
        {{path("a.bin"), twice}, ExitCode::Usage, twice + QStringLiteral(" is named twice.")},
        {{path("a.bin"), path("taken.bin")},
         ExitCode::FileExists,
         path("taken.bin") + QStringLiteral(": File already exists. Cannot overwrite.")},
        {{path("folder.bin")},
         ExitCode::FileExists,
         path("folder.bin") + QStringLiteral(": File already exists. Cannot overwrite.")},
        {{path("dangling.csv")},
         ExitCode::FileExists,
         path("dangling.csv") + QStringLiteral(": File already exists. Cannot overwrite.")},
    };
    for (const auto& each : cases) {
        // Where a case has two paths, the first is acceptable, so the failure has to come from the
        // second and name it.
        const console::OutputPlan plan = console::planOutputFiles(each.paths);
        ASSERT_TRUE(plan.failure) << each.message.toStdString();
        EXPECT_EQ(plan.failure->code, each.code);
        EXPECT_EQ(plan.failure->message, each.message);
    }
}

TEST_F(OutputFiles, refuseAFolderThatIsNotThereIsNoFolderOrTakesNoFile) {
    ASSERT_TRUE(makeFile(path("plain"), "x"));
    // Two levels are missing here, and the message names the whole folder path, not the first part
    // that is absent.
    const QString missing = path("no/such");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {missing + "/a.bin", missing + "/a.bin: the folder " + missing + " does not exist."},
        {path("plain") + "/a.hex", path("plain") + "/a.hex: " + path("plain") + " is no folder."},
        // Not even root makes a file among the kernel's objects.
        {"/sys/a.csv", "/sys/a.csv: no file of this name can be made there: Permission denied."},
    };
    for (const auto& each : cases) {
        // fine.bin comes first and is acceptable, so the plan fails only after a good path. The
        // listing after the loop must then show "plain" alone, with no fine.bin left from the
        // check.
        const console::OutputPlan plan = console::planOutputFiles({path("fine.bin"), each.path});
        ASSERT_TRUE(plan.failure) << each.path.toStdString();
        EXPECT_EQ(plan.failure->code, ExitCode::SaveFailed);
        EXPECT_EQ(plan.failure->message, each.message);
    }
    // The probe leaves nothing behind.
    EXPECT_EQ(
        QDir(directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"plain"});
}

TEST_F(OutputFiles, areWrittenWithTheWritersContentAndReportedOneByOne) {
    image::EepromImage eepromImage = image::filledImage(0x63);
    // One value unlike its neighbours shows that positions are kept, and 1234 does not fit in a
    // single byte, so a writer that drops the high part is caught too.
    eepromImage[1] = 1234;
    // The CSV comes before the BIN, against alphabetical order, so the "Saved" lines below prove
    // that files are written in the order of the plan.
    const console::OutputPlan plan = console::planOutputFiles({path("a.csv"), path("a.bin")});
    ASSERT_FALSE(plan.failure);
    consoletest::RecordingStreams streams;
    console::ConsoleText text(streams);
    EXPECT_EQ(console::writeOutputFiles(text, plan.files, eepromImage).code, ExitCode::Success);
    EXPECT_EQ(fileBytes(path("a.csv")), imageFile(path("a.csv"), eepromImage));
    EXPECT_EQ(fileBytes(path("a.bin")), imageFile(path("a.bin"), eepromImage));
    EXPECT_EQ(streams.outLines(),
              QStringList({"Saved " + path("a.csv"), "Saved " + path("a.bin")}));
}

TEST_F(OutputFiles, speakTheSaveButtonsWordsWhenTheFileCannotBeCreated) {
    // planOutputFiles() refuses a missing folder, as shown above, so these paths go straight to
    // writeOutputFiles() to reach the failure of the creation itself.
    const QString missing = directory.path() + QStringLiteral("/missing/");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {missing + "a.bin", missing + "a.bin: Invalid filename.\n"},
        {missing + "a.hex", missing + "a.hex: Invalid filename.\n"},
        {missing + "a.csv", missing + "a.csv: Cannot create file \"" + missing +
                                "a.csv\". No such file or directory.\n"},
    };
    for (const auto& each : cases) {
        consoletest::RecordingStreams streams;
        console::ConsoleText text(streams);
        // value() relies on each path having a known extension; formatFromPath() must not come
        // back empty here.
        const ExitCode code =
            console::writeOutputFiles(text, {{each.path, image::formatFromPath(each.path).value()}},
                                      image::filledImage(0))
                .code;
        EXPECT_EQ(code, ExitCode::SaveFailed);
        EXPECT_EQ(QString::fromUtf8(streams.err()), each.message);
        EXPECT_TRUE(streams.out().isEmpty());
    }
}

TEST_F(OutputFiles, neverReplaceAFileThatAppearedAfterTheCheck) {
    // The plan is made while the name is still free, and the file appears only afterwards. The
    // earlier check can no longer help, so the creation itself must refuse an existing file.
    const console::OutputPlan plan = console::planOutputFiles({path("late.hex")});
    ASSERT_FALSE(plan.failure);
    ASSERT_TRUE(makeFile(path("late.hex"), "someone else's"));
    consoletest::RecordingStreams streams;
    console::ConsoleText text(streams);
    EXPECT_EQ(console::writeOutputFiles(text, plan.files, image::filledImage(0)).code,
              ExitCode::FileExists);
    // The old content must survive whole: opening the file for writing and noticing too late would
    // already have emptied it.
    EXPECT_EQ(fileBytes(path("late.hex")), QByteArray("someone else's"));
}

} // namespace
