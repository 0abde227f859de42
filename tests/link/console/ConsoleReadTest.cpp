// read, whole, on simulated time: the same commands as the window, the files
// written exactly, the progress and what was found shown.
#include "ConsoleFiles.h"
#include "ConsoleRig.h"
#include "LinkRig.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using console::ExitCode;
using consoletest::ConsoleRig;
using consoletest::fileBytes;
using consoletest::imageFile;

// Each test gets a fixture of its own, and with it a new empty folder that QTemporaryDir deletes
// when the test ends. No output of one test can therefore stand in the way of another's.
class ConsoleRead : public ::testing::Test {
protected:
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }
    // Gives every output its own -o, in the order of the list, so one read can be asked for
    // several files. The port is always the rig's simulated device.
    QStringList readCommand(const QStringList& outputs) const {
        QStringList arguments{QStringLiteral("read"), QStringLiteral("--port"),
                              ConsoleRig::devicePath()};
        for (const QString& output : outputs)
            arguments << QStringLiteral("-o") << output;
        return arguments;
    }

    QTemporaryDir directory;
};

TEST_F(ConsoleRead, writesTheInstrumentsImageInEveryFormTheExtensionsName) {
    ConsoleRig rig;
    const QStringList outputs{path("image.bin"), path("image.hex"), path("image.csv")};
    EXPECT_EQ(rig.run(readCommand(outputs)), ExitCode::Success);
    for (const QString& output : outputs)
        EXPECT_EQ(fileBytes(output), imageFile(output, rig.instrumentImage()))
            << output.toStdString();
    QStringList saved;
    for (const QString& output : outputs)
        saved << QStringLiteral("Saved ") + output;
    // Comparing the whole list shows that standard output holds nothing besides the Saved lines,
    // and that they come in the order the outputs were given.
    EXPECT_EQ(rig.streams.outLines(), saved);
    // One pass per address: with an instrument that answers everything, nothing is asked twice.
    EXPECT_EQ(rig.passes(), image::kImageSize);
    EXPECT_FALSE(rig.channel.isOpen());
}

TEST_F(ConsoleRead, saysWhichValuesAreNoBytesAndWhatEachFileMakesOfThem) {
    ConsoleRig rig;
    // The first read of F005 gives 300 and that of F7FF gives -2, one value above the range of a
    // byte and one below it.
    rig.channel.misread(0xF005, 1, 300);
    rig.channel.misread(0xF7FF, 1, -2);
    const QStringList outputs{path("image.bin"), path("image.csv")};
    EXPECT_EQ(rig.run(readCommand(outputs)), ExitCode::Success);
    // Only the .bin output is named as holding low bytes, though a .csv is written from the same
    // values.
    EXPECT_TRUE(rig.streams.errLines().contains(
        QStringLiteral("2 of the values are no bytes (0 to 255), at F005, F7FF: %1 holds their "
                       "low bytes.")
            .arg(outputs[0])));
    // F005 is the sixth address from F000, so index 5 of the file; 300 % 256 leaves 44 there.
    EXPECT_EQ(static_cast<quint8>(fileBytes(outputs[0])[5]), 300 % 256);
}

// Someone takes an output's name a minute into the read, and the folder for
// temporary files is the test's own.
class ConsoleReadRescue : public ConsoleRead {
protected:
    // The members are built before SetUp runs, so the temporary folder itself is made under the
    // old TMPDIR, and only what the command does later sees the new one.
    void SetUp() override {
        m_before = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
    }
    // TMPDIR belongs to the whole process. GoogleTest calls TearDown even after a failed ASSERT,
    // so the tests that follow don't inherit this folder.
    void TearDown() override { qputenv("TMPDIR", m_before); }
    // The event has to be scheduled before run, which returns only once the session is over. The
    // name is still free when the command starts and taken when the files are written, as a whole
    // read lasts over eight simulated minutes. The taken name goes first among the outputs.
    ExitCode readWithANameTaken(const QString& taken, const QStringList& others) {
        rig.at(std::chrono::minutes(1), [taken] { consoletest::makeFile(taken, "someone's"); });
        return rig.run(readCommand(QStringList{taken} + others));
    }
    QStringList kept() const { return QDir(temporary.path()).entryList(QDir::Files); }

    QTemporaryDir temporary;
    ConsoleRig rig;

private:
    QByteArray m_before;
};

TEST_F(ConsoleReadRescue, keepsTheImageInTheTemporaryFolderWhenNoOutputCouldBeWritten) {
    const QString output = path("late.bin");
    EXPECT_EQ(readWithANameTaken(output, {}), ExitCode::FileExists);
    EXPECT_EQ(fileBytes(output), QByteArray("someone's"));
    // An ASSERT, because constFirst below needs a list that is not empty.
    ASSERT_EQ(kept().size(), 1);
    EXPECT_TRUE(kept().constFirst().startsWith(QStringLiteral("marconi-eeprom-rescue-")));
    const QString rescue = QDir(temporary.path()).filePath(kept().constFirst());
    EXPECT_EQ(fileBytes(rescue), imageFile(rescue, rig.instrumentImage()));
    // Only the last two lines are compared, since the notes on the search and the progress come
    // before them: first why the output failed, then where the image is.
    EXPECT_EQ(rig.streams.errLines().mid(rig.streams.errLines().size() - 2),
              QStringList({output + QStringLiteral(": File already exists. Cannot overwrite."),
                           QStringLiteral("The image read is kept in %1.").arg(rescue)}));
}

TEST_F(ConsoleReadRescue, saysSoWhenTheFolderForTemporaryFilesIsNotThere) {
    const QString missing = temporary.filePath(QStringLiteral("gone"));
    // Replaces the folder SetUp chose with one that was never created; TearDown still puts back
    // the value from before both.
    qputenv("TMPDIR", missing.toLocal8Bit());
    const QString workingFolder = QDir::currentPath();
    // With the working folder moved here, a copy that fell back to it would turn up in kept(),
    // which must stay empty. The old folder is set again before the checks.
    QDir::setCurrent(temporary.path());
    const ExitCode code = readWithANameTaken(path("late.bin"), {});
    QDir::setCurrent(workingFolder);
    EXPECT_EQ(code, ExitCode::FileExists);
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(rig.streams.errLines().last(),
              QStringLiteral("The image read could not be kept: the folder for temporary files "
                             "(TMPDIR=%1) is not there.")
                  .arg(missing));
}

// The exit code still reports the output that failed, even though the other was saved; the saved
// .csv is what makes a rescue copy needless.
TEST_F(ConsoleReadRescue, keepsNoRescueCopyOnceOneOutputIsSaved) {
    EXPECT_EQ(readWithANameTaken(path("late.bin"), {path("fine.csv")}), ExitCode::FileExists);
    EXPECT_EQ(fileBytes(path("fine.csv")), imageFile(path("fine.csv"), rig.instrumentImage()));
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(ConsoleRead, sendsWhatTheWindowSendsForTheSameSession) {
    // The window's session is driven step by step, and each step is an ASSERT, since a session cut
    // short would leave nothing fit to compare. The console must then write the same bytes in the
    // same order.
    LinkRig window;
    ASSERT_TRUE(window.openToAdapterReady());
    ASSERT_TRUE(window.searchUntilAddressed());
    ASSERT_TRUE(window.identify());
    ASSERT_TRUE(window.readWholeEeprom());

    ConsoleRig rig;
    ASSERT_EQ(rig.run(readCommand({path("image.bin")})), ExitCode::Success);
    EXPECT_EQ(rig.wire(), window.channel.wire());
}

TEST_F(ConsoleRead, tellsWhatItFoundAndItsProgressEveryFivePercent) {
    ConsoleRig rig;
    ASSERT_EQ(rig.run(readCommand({path("image.bin")})), ExitCode::Success);
    const QStringList err = rig.streams.errLines();
    const QStringList found{
        QStringLiteral("Adapter: AR488 GPIB controller, ver. 0.53.04, 13/04/2025"),
        QStringLiteral("GPIB address: 6"), QStringLiteral("Firmware version: 213")};
    ASSERT_GE(err.size(), found.size());
    EXPECT_EQ(err.mid(0, found.size()), found);
    // Everything after the three lines found must be progress, so a stray note would change the
    // count below.
    const QStringList progress = err.mid(found.size());
    // 0, 5, ... 95 as the passes reach them, then the end.
    ASSERT_EQ(progress.size(), 21);
    // 8 min 32 s is 512 s for 2048 addresses, a quarter of a second for each pass.
    EXPECT_EQ(progress.first(),
              QStringLiteral("Reading: 0 % at F000, 0 passes repeated, about 8 min 32 s left"));
    // 5 % of 2048 is reached when 103 addresses are done, at 0xF000 + 103.
    EXPECT_EQ(progress.at(1),
              QStringLiteral("Reading: 5 % at F067, 0 passes repeated, about 8 min 6 s left"));
    EXPECT_EQ(progress.last(), QStringLiteral("Reading: 100 %, 2048 addresses, 0 passes repeated"));
}

TEST_F(ConsoleRead, countsThePassesAnInstrumentMadeItRepeat) {
    sim::SimConfig dropping;
    dropping.dropEvery = 7;
    ConsoleRig rig(dropping);
    ASSERT_EQ(rig.run(readCommand({path("image.csv")})), ExitCode::Success);
    const int repeated = rig.adapter.counters().repliesDropped;
    // Without a dropped reply the sums below would hold trivially and prove nothing about repeats.
    ASSERT_GT(repeated, 0);
    // Each dropped reply costs exactly one more pass for its address, and the file still comes out
    // whole.
    EXPECT_EQ(rig.passes(), image::kImageSize + repeated);
    EXPECT_EQ(rig.streams.errLines().last(),
              QStringLiteral("Reading: 100 %, 2048 addresses, %1 passes repeated").arg(repeated));
    EXPECT_EQ(fileBytes(path("image.csv")), imageFile(path("image.csv"), rig.instrumentImage()));
}

TEST_F(ConsoleRead, withAnAddressSkipsTheSearchOfAnAdapterThatCannotSearch) {
    sim::SimConfig stock051;
    stock051.adapterFirmware = sim::AdapterFirmware::Stock051;
    ConsoleRig rig(stock051);
    QStringList arguments = readCommand({path("image.bin")});
    arguments << QStringLiteral("--address") << QStringLiteral("6");
    ASSERT_EQ(rig.run(arguments), ExitCode::Success);
    const QByteArray wire = rig.wire();
    EXPECT_FALSE(wire.contains("++fndl"));
    // indexOf gives -1 for bytes that are absent, which the order check below could not tell from
    // an early position, so presence is asserted first.
    const qsizetype addressed = wire.indexOf("++addr 6\r\n");
    ASSERT_GE(addressed, 0);
    // The instrument's address must be set before its version is asked for.
    EXPECT_LT(addressed, wire.indexOf("VN\r\n"));
    EXPECT_EQ(fileBytes(path("image.bin")), imageFile(path("image.bin"), rig.instrumentImage()));
}

TEST_F(ConsoleRead, searchesAndReadsThroughTheStockFirmware) {
    sim::SimConfig stock053;
    stock053.adapterFirmware = sim::AdapterFirmware::Stock053;
    // A second device on the bus makes the search find two, so the note on which one is used has
    // to appear.
    stock053.otherListeners = {12};
    ConsoleRig rig(stock053);
    ASSERT_EQ(rig.run(readCommand({path("image.hex")})), ExitCode::Success);
    EXPECT_EQ(fileBytes(path("image.hex")), imageFile(path("image.hex"), rig.instrumentImage()));
    const QStringList err = rig.streams.errLines();
    EXPECT_TRUE(err.contains(QStringLiteral(
        "GPIB devices found: 6, 12; the first is used (--address N picks another).")))
        << err.mid(0, 5).join(QLatin1Char('|')).toStdString();
}

TEST_F(ConsoleRead, redrawsOneProgressLineOnATerminal) {
    ConsoleRig rig({}, true);
    ASSERT_EQ(rig.run(readCommand({path("image.bin")})), ExitCode::Success);
    const QByteArray err = rig.streams.err();
    // One redraw per pass, then the end, all on one line that the end finishes.
    EXPECT_EQ(err.count("\rReading: "), image::kImageSize + 1);
    // The escape sequence clears the rest of the line, so a shorter text leaves no tail of a
    // longer one; the newline comes only at the end.
    EXPECT_TRUE(err.endsWith("Reading: 100 %, 2048 addresses, 0 passes repeated\x1b[K\n"));
}

} // namespace
