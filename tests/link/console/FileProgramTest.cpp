// compare and convert with the real program: every pair of forms, files that
// are no image, and a new file that cannot be written whole.
#include "ConsoleFiles.h"
#include "ExitCode.h"
#include "ProgramRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using console::ExitCode;
using consoletest::fileBytes;
using consoletest::imageFile;
using consoletest::makeFile;
using consoletest::ProgramRun;

// Runs the real program on image files in a temporary directory and checks its exit code, the
// words on its streams and the files it leaves. A test of files builds an image in memory, puts it
// on disk through the fixture's saved(), starts a ProgramRun and compares the outcome with the
// bytes imageFile makes from the same image. The extension picks the form throughout, so these
// three drive the loops over pairs. Sources must be on disk before the run starts, and a target
// must not exist yet unless its refusal is the point.
const char* const kExtensions[] = {"bin", "hex", "csv"};

int code(ExitCode exit) {
    return static_cast<int>(exit);
}

// An image of bytes, every address a different pattern.
image::EepromImage byteImage() {
    image::EepromImage values;
    // The factor 7 is odd, so 256 neighbouring addresses get 256 different bytes: 3, 10, 17 and so
    // on, with index 37 wrapping from 262 to 6. A byte moved by fewer than 256 places therefore
    // shows. Every value fits a byte, so each form holds the image without loss.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<qint32>((i * 7 + 3) % 256);
    return values;
}

class FilePrograms : public ::testing::Test {
protected:
    QString path(const QString& name) const { return directory.filePath(name); }
    // A file of the image in the form `extension` names.
    QString saved(const QString& name, const image::EepromImage& eepromImage) const {
        // The extension in the name decides the form written. EXPECT is used because ASSERT needs
        // a function that returns nothing; after a failed write the path still comes back and the
        // failure is on record.
        const QString file = path(name);
        EXPECT_TRUE(makeFile(file, imageFile(file, eepromImage))) << name.toStdString();
        return file;
    }

    QTemporaryDir directory;
};

TEST_F(FilePrograms, convertWritesEveryFormFromEveryForm) {
    for (const char* from : kExtensions) {
        for (const char* to : kExtensions) {
            // Both names carry the pair, such as from-bin-to-hex.bin and to-hex-from-bin.hex, so
            // each run has a fresh target. A target name used twice would meet convert's refusal
            // to replace a file.
            const QString source =
                saved(QStringLiteral("from-%1-to-%2.%1").arg(from, to), byteImage());
            const QString target = path(QStringLiteral("to-%1-from-%2.%1").arg(to, from));
            ProgramRun run({QStringLiteral("convert"), source, target});
            EXPECT_EQ(run.exitCode(), code(ExitCode::Success)) << from << " to " << to;
            EXPECT_EQ(fileBytes(target), imageFile(target, byteImage())) << from << " to " << to;
            EXPECT_EQ(run.out(), "Saved " + target.toLocal8Bit() + '\n');
        }
    }
}

TEST_F(FilePrograms, convertKeepsTheLowByteOfValuesThatAreNoBytesAndSaysSo) {
    image::EepromImage values = byteImage();
    // 1234 is 0x4D2, so its low byte is D2, and -1 has all bits set, which leaves FF. The other
    // values stay within 0 to 255, so the message must list just the three addresses changed here.
    values[0] = 1234;
    values[1] = -1;
    values[2] = image::kMissingValue;
    const QString source = saved(QStringLiteral("wide.csv"), values);
    const QString target = path(QStringLiteral("narrow.bin"));
    ProgramRun run({QStringLiteral("convert"), source, target});
    EXPECT_EQ(run.exitCode(), code(ExitCode::Success));
    const QByteArray bytes = fileBytes(target);
    ASSERT_EQ(bytes.size(), image::kImageSize);
    // char may be signed: without the cast, the byte D2 would compare as -46 rather than 210.
    EXPECT_EQ(static_cast<quint8>(bytes[0]), 0xD2);
    EXPECT_EQ(static_cast<quint8>(bytes[1]), 0xFF);
    EXPECT_EQ(static_cast<quint8>(bytes[2]), 0xE7);
    EXPECT_EQ(run.errLines(),
              QStringList{QStringLiteral("3 of the values are no bytes (0 to 255), at F000, "
                                         "F001, F002: %1 holds their low bytes.")
                              .arg(target)});
}

TEST_F(FilePrograms, compareFindsEqualImagesEqualInEveryPairOfForms) {
    for (const char* first : kExtensions) {
        for (const char* second : kExtensions) {
            const QString a = saved(QStringLiteral("a-%1-%2.%1").arg(first, second), byteImage());
            const QString b = saved(QStringLiteral("b-%2-%1.%2").arg(first, second), byteImage());
            ProgramRun run({QStringLiteral("compare"), a, b});
            EXPECT_EQ(run.exitCode(), code(ExitCode::Success)) << first << " " << second;
            // Only the start is checked, because the line goes on to say how the values were
            // compared: in full for two CSV files, by low byte for the other pairs.
            EXPECT_TRUE(run.out().startsWith("Equal: all 2048 addresses alike"));
        }
    }
}

TEST_F(FilePrograms, compareNamesTheAddressesThatDiffer) {
    image::EepromImage changed = byteImage();
    // Index 0x7AB is address F7AB, as the image begins at F000. Its value is 1963 * 7 + 3 = 13744,
    // which modulo 256 is 176, and it becomes 177. The modulo keeps the new value a byte whatever
    // the old one was.
    changed[0x7AB] = (changed[0x7AB] + 1) % 256;
    const QString a = saved(QStringLiteral("a.hex"), byteImage());
    const QString b = saved(QStringLiteral("b.csv"), changed);
    ProgramRun run({QStringLiteral("compare"), a, b});
    EXPECT_EQ(run.exitCode(), code(ExitCode::ImagesDiffer));
    EXPECT_EQ(QString::fromLocal8Bit(run.out()),
              QStringLiteral("F7AB: %1 %2, %3 %4\n1 of 2048 addresses differ (low bytes "
                             "compared).\n")
                  .arg(a)
                  .arg(byteImage()[0x7AB])
                  .arg(b)
                  .arg(changed[0x7AB]));
}

TEST_F(FilePrograms, compareTakesFullValuesOnlyWhenBothFilesKeepThem) {
    image::EepromImage wide = byteImage();
    wide[0] = 1234;
    image::EepromImage lowByte = byteImage();
    // This gives 210, so the two images differ in full values at F000 but agree in every low byte.
    lowByte[0] = 1234 % 256;
    const QString wideCsv = saved(QStringLiteral("wide.csv"), wide);
    ProgramRun againstCsv(
        {QStringLiteral("compare"), wideCsv, saved(QStringLiteral("low.csv"), lowByte)});
    EXPECT_EQ(againstCsv.exitCode(), code(ExitCode::ImagesDiffer));
    // The BIN file has only the low byte to offer, so 1234 counts as 210 here and the difference
    // found between the CSV files is gone.
    ProgramRun againstBin(
        {QStringLiteral("compare"), wideCsv, saved(QStringLiteral("low.bin"), lowByte)});
    EXPECT_EQ(againstBin.exitCode(), code(ExitCode::Success));
}

TEST_F(FilePrograms, aFileThatIsNoImageIsNamedWithItsFaultAndNothingIsWritten) {
    const QString hexText = QString::fromLatin1(imageFile(QStringLiteral("x.hex"), byteImage()));
    QString badChecksum = hexText;
    badChecksum.replace(42, 1, badChecksum[42] == u'0' ? u'1' : u'0');
    QString rowMissing = QString::fromLatin1(imageFile(QStringLiteral("x.csv"), byteImage()));
    const qsizetype secondRow = rowMissing.indexOf(QStringLiteral("\r\n61456"));
    // secondRow points at the line end before address 61456, which is F010. The removal runs from
    // there up to the next line end, so one whole row goes and its neighbours stay parted by a
    // single line end. Starting the search 2 further on steps over the line end already found.
    rowMissing.remove(secondRow,
                      rowMissing.indexOf(QStringLiteral("\r\n"), secondRow + 2) - secondRow);
    const struct {
        const char* name;
        QByteArray content;
        // The text that must follow the path: a BIN file has no lines to name, while the text
        // forms tell the line of the fault.
        const char* where;
    } cases[] = {
        {"short.bin", QByteArray(image::kImageSize - 1, '\x63'), ": "},
        {"checksum.hex", badChecksum.toLatin1(), ", line 1: "},
        {"row.csv", rowMissing.toLatin1(), ", line "},
    };
    for (const auto& each : cases) {
        const QString source = path(QLatin1String(each.name));
        ASSERT_TRUE(makeFile(source, each.content));
        const QString target = path(QStringLiteral("out-%1.bin").arg(QLatin1String(each.name)));
        ProgramRun run({QStringLiteral("convert"), source, target});
        EXPECT_EQ(run.exitCode(), code(ExitCode::NotAnImage)) << each.name;
        ASSERT_EQ(run.errLines().size(), 1) << each.name;
        EXPECT_TRUE(run.errLines().first().startsWith(source + QLatin1String(each.where)))
            << run.errLines().first().toStdString();
        EXPECT_FALSE(QFile::exists(target)) << each.name;

        // The same file on both sides would be equal byte for byte, so this shows that compare
        // checks for an image first.
        ProgramRun compare({QStringLiteral("compare"), source, source});
        EXPECT_EQ(compare.exitCode(), code(ExitCode::NotAnImage)) << each.name;
    }
}

TEST_F(FilePrograms, convertNeverReplacesAFile) {
    const QString source = saved(QStringLiteral("a.bin"), byteImage());
    const QString taken = path(QStringLiteral("taken.csv"));
    ASSERT_TRUE(makeFile(taken, "someone else's"));
    ProgramRun run({QStringLiteral("convert"), source, taken});
    EXPECT_EQ(run.exitCode(), code(ExitCode::FileExists));
    EXPECT_EQ(run.errLines(),
              QStringList{taken + QStringLiteral(": File already exists. Cannot overwrite.")});
    EXPECT_EQ(fileBytes(taken), QByteArray("someone else's"));
}

TEST_F(FilePrograms, aNewFileThatCannotBeWrittenWholeIsRemovedAgain) {
    // Far less than any form's size: the system takes the first 1000 bytes,
    // and the write of the rest fails.
    constexpr rlim_t kFileSizeLimit = 1000;
    const QString source = saved(QStringLiteral("a.csv"), byteImage());
    const struct {
        const char* name;
        // Both texts stand for EFBIG, which is 27 on Linux: the CSV case gives the error in words,
        // the other two by number.
        const char* why;
    } cases[] = {
        {"cut.csv", "Stream write error: File too large."},
        {"cut.bin", "I/O error 27."},
        {"cut.hex", "I/O error 27."},
    };
    for (const auto& each : cases) {
        const QString target = path(QLatin1String(each.name));
        ProgramRun run({QStringLiteral("convert"), source, target}, [] {
            // A write past the limit fails with EFBIG instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are the same, so an unprivileged program cannot raise it again.
            // A resource limit and an ignored signal both last through an exec.
            const rlimit limit{kFileSizeLimit, kFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(run.exitCode(), code(ExitCode::SaveFailed)) << each.name;
        EXPECT_EQ(run.errLines(),
                  QStringList{target + QStringLiteral(": %1 The incomplete file was removed.")
                                           .arg(QLatin1String(each.why))});
        EXPECT_FALSE(QFile::exists(target)) << each.name;
    }
}

TEST_F(FilePrograms, aFileSystemThatTakesPartOfEachWriteStillGetsWholeFiles) {
    const QString source = saved(QStringLiteral("source.csv"), byteImage());
    QProcessEnvironment shortWrites;
    shortWrites.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SHORT_WRITES_PATH));
    // A sanitizer build wants its runtime first; the shim only passes writes on.
    QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    // Options are parted by colons, so an existing a=1 becomes a=1:verify_asan_link_order=0, and
    // an empty value gets no colon in front.
    if (!sanitizer.isEmpty())
        sanitizer += QLatin1Char(':');
    shortWrites.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + QStringLiteral("verify_asan_link_order=0"));
    for (const char* to : kExtensions) {
        const QString target = path(QStringLiteral("short.%1").arg(QLatin1String(to)));
        ProgramRun run({QStringLiteral("convert"), source, target}, nullptr, shortWrites);
        EXPECT_EQ(run.exitCode(), code(ExitCode::Success)) << to << run.err().toStdString();
        EXPECT_EQ(fileBytes(target), imageFile(target, byteImage())) << to;
    }
}

TEST_F(FilePrograms, helpListsEveryCommandWithAnExampleAndEveryExitCode) {
    ProgramRun run({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode(), code(ExitCode::Success));
    const QString help = QString::fromLocal8Bit(run.out());
    for (const char* command : {"read", "verify", "compare", "convert"})
        EXPECT_TRUE(help.contains(
            QStringLiteral("Example: marconi-eeprom %1 ").arg(QLatin1String(command))))
            << command;
    // The line start, the two spaces and the space after the number pin the whole code: a search
    // for 1 cannot be met by the line for 130.
    for (ExitCode exit :
         {ExitCode::Success, ExitCode::ImagesDiffer, ExitCode::Usage, ExitCode::PortNotOpened,
          ExitCode::NoAdapter, ExitCode::NoGpibDevice, ExitCode::NotA2955, ExitCode::ReadFailed,
          ExitCode::ReadsDisagree, ExitCode::FileExists, ExitCode::SaveFailed, ExitCode::NotAnImage,
          ExitCode::Interrupted})
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1 ").arg(code(exit)))) << code(exit);
}

TEST_F(FilePrograms, helpAllIsTheWholeHelpWithOrWithoutACommand) {
    ProgramRun help({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode(), code(ExitCode::Success));
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--help-all")},
          QStringList{QStringLiteral("read"), QStringLiteral("--help-all")}}) {
        ProgramRun run(arguments);
        EXPECT_EQ(run.exitCode(), code(ExitCode::Success)) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.out().toStdString(), help.out().toStdString())
            << arguments.join(' ').toStdString();
    }
}

TEST_F(FilePrograms, aWrongCommandLineIsAUsageErrorThatPointsToTheHelp) {
    // One FILE where two are needed. Nothing named a.bin was made, yet the error must be about the
    // count and not about a file that cannot be read.
    ProgramRun run({QStringLiteral("convert"), QStringLiteral("a.bin")});
    EXPECT_EQ(run.exitCode(), code(ExitCode::Usage));
    EXPECT_EQ(run.errLines(),
              QStringList({QStringLiteral("marconi-eeprom: convert takes two FILEs, the image and "
                                          "the new file."),
                           QStringLiteral("Try 'marconi-eeprom --help'.")}));
}

TEST_F(FilePrograms, aMistypedCommandIsAUsageErrorEvenWithoutADisplay) {
    // The window does take --port, so the mistyped word alone has to cause the refusal, before the
    // port named x matters.
    ProgramRun run({QStringLiteral("reed"), QStringLiteral("--port"), QStringLiteral("x")});
    EXPECT_EQ(run.exitCode(), code(ExitCode::Usage));
    EXPECT_EQ(run.errLines(),
              QStringList(
                  {QStringLiteral("'reed' is no command: the commands are read, verify, "
                                  "probe, compare and convert, and the window takes --port TEXT."),
                   QStringLiteral("Try 'marconi-eeprom --help'.")}));
}

} // namespace
