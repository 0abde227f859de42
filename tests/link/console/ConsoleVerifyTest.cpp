// Proof that a backup is exact, on simulated time: read --verify against an
// instrument that misreads a few values, and verify against saved files.
#include "ConsoleFiles.h"
#include "ConsoleRig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using console::ExitCode;
using consoletest::ConsoleRig;
using consoletest::fileBytes;
using consoletest::imageFile;
using consoletest::makeFile;

// The check that replies keep to their addresses, between the first read and
// the second: two addresses asked three times each, then the first again.
constexpr int kProbePasses = 9;

// An address read again is asked after two guards.
constexpr int kAsksPerAddressReadAgain = 3;
// A read asks each address once: one that was not proven takes along at most
// the six asked after it, which only it vouched for, three asks deep.
constexpr int kFollowersTakenAlong = 6;

// The counts of "N of the addresses are not proven yet" in the notes, in order.
QList<int> readAgainCounts(const QStringList& notes) {
    QList<int> counts;
    const QString suffix =
        QStringLiteral(" of the addresses are not proven yet: reading them again.");
    for (const QString& note : notes) {
        if (note.endsWith(suffix))
            counts.append(note.chopped(suffix.size()).toInt());
    }
    return counts;
}

// Addresses of the misread cases below.
constexpr qint32 kMisreadFirst = 0xF010;
constexpr qint32 kMisreadTwice = 0xF7FF;

class ConsoleVerify : public ::testing::Test {
protected:
    QString path(const char* name) const { return directory.filePath(QLatin1String(name)); }
    static QStringList withPort(QStringList arguments) {
        arguments.insert(1, QStringLiteral("--port"));
        arguments.insert(2, ConsoleRig::devicePath());
        return arguments;
    }
    qint32 instrumentValue(qint32 address) const {
        return rig.instrumentImage()[static_cast<std::size_t>(address - image::kFirstAddress)];
    }
    // A value the instrument does not hold at `address`, `offset` away from it.
    qint32 wrongValue(qint32 address, int offset) const {
        return (instrumentValue(address) + offset) % 256;
    }

    QTemporaryDir directory;
    ConsoleRig rig;
};

TEST_F(ConsoleVerify, readsAgainWhereReadsDifferUntilTheFirstValueComesAgainAndWritesIt) {
    rig.channel.misread(kMisreadFirst, 2, wrongValue(kMisreadFirst, 1));
    rig.channel.misread(kMisreadTwice, 2, wrongValue(kMisreadTwice, 1));
    rig.channel.misread(kMisreadTwice, 3, wrongValue(kMisreadTwice, 2));
    const QString output = path("image.hex");

    ASSERT_EQ(rig.run(withPort({QStringLiteral("read"), QStringLiteral("--verify"),
                                QStringLiteral("-o"), output})),
              ExitCode::Success);
    EXPECT_EQ(fileBytes(output), imageFile(output, rig.instrumentImage()));
    const QStringList err = rig.streams.errLines();
    // Two whole reads and the check between them; then the two addresses
    // that differed, and the few asked just after each in the second read,
    // which only they vouched for, read again, each after two guards; and the
    // one whose third read differed again a fourth time.
    const QList<int> readAgain = readAgainCounts(err);
    ASSERT_EQ(readAgain.size(), 2);
    EXPECT_GE(readAgain[0], 2);
    EXPECT_LE(readAgain[0], 2 * (1 + kFollowersTakenAlong));
    EXPECT_EQ(readAgain[1], 1);
    EXPECT_EQ(rig.passes(), 2 * image::kImageSize + kProbePasses +
                                kAsksPerAddressReadAgain * (readAgain[0] + readAgain[1]));
    for (const QString& expected :
         {QStringLiteral("F010 read %1, %2, %1: %1 kept")
              .arg(instrumentValue(kMisreadFirst))
              .arg(wrongValue(kMisreadFirst, 1)),
          QStringLiteral("F7FF read %1, %2, %3, %1: %1 kept")
              .arg(instrumentValue(kMisreadTwice))
              .arg(wrongValue(kMisreadTwice, 1))
              .arg(wrongValue(kMisreadTwice, 2)),
          QStringLiteral("2 addresses differed between the first two reads; every ask got its "
                         "value."),
          QStringLiteral("Verified: every address gave the same value twice "
                         "(2 gave differing values).")})
        EXPECT_TRUE(err.contains(expected)) << expected.toStdString();
}

TEST_F(ConsoleVerify, theCheckOfTheRepliesShowsNoPassesRepeatedOnATerminal) {
    ConsoleRig terminal({}, true);
    ASSERT_EQ(terminal.run(withPort({QStringLiteral("read"), QStringLiteral("--verify"),
                                     QStringLiteral("-o"), path("image.hex")})),
              ExitCode::Success);
    // Each redraw of the line; the check between the reads asks its
    // addresses several times on purpose, which is no pass repeated.
    const QByteArray err = terminal.streams.err();
    const qsizetype check = err.indexOf("Checking that the replies keep to the addresses asked.");
    const qsizetype second = err.indexOf("Verifying: ");
    ASSERT_GT(check, 0);
    ASSERT_GT(second, check);
    EXPECT_FALSE(err.mid(check, second - check).contains("repeated"));
    EXPECT_FALSE(err.contains("1 pass repeated"));
    EXPECT_TRUE(err.contains("Verifying: 100 %, 2048 addresses, 0 passes repeated"));
}

TEST_F(ConsoleVerify, repliesThatAreNoValueOnlyCostPassesBothReadsAgree) {
    sim::SimConfig garbling;
    garbling.garbageEvery = 50;
    ConsoleRig garbled(garbling);
    const QString output = path("image.csv");
    ASSERT_EQ(garbled.run(withPort({QStringLiteral("read"), QStringLiteral("--verify"),
                                    QStringLiteral("-o"), output})),
              ExitCode::Success);
    EXPECT_EQ(fileBytes(output), imageFile(output, garbled.instrumentImage()));
    EXPECT_EQ(garbled.passes(),
              2 * image::kImageSize + kProbePasses + garbled.adapter.counters().repliesGarbled);
    EXPECT_TRUE(garbled.streams.errLines().contains(QStringLiteral(
        "Verified: every address gave the same value twice (0 gave differing values).")));
}

// An EEPROM byte does not change: an address whose reads never agree, or
// whose reads after the first agree on another value, cannot be told.
TEST(ConsoleVerifyRefusal, anAddressWhoseFirstValueIsNeverGivenAgainWritesNothing) {
    constexpr int kReads = verification::VerifyingRead::kMostReadsOfAnAddress;
    const struct {
        const char* name;
        // Reads 1 to this one are misread, each off by its count.
        int misread;
        const char* why;
    } cases[] = {
        {"everyRead", kReads, "%1 never gave the same value twice in %2 reads: %3"},
        {"theFirstReadAlone", 1,
         "%1 gave %3 in %2 reads: its first value never came again, and which one it holds "
         "cannot be told"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ConsoleRig rig;
        const qint32 truth = rig.instrumentImage()[kMisreadFirst - image::kFirstAddress];
        QStringList values;
        for (int read = 1; read <= kReads; ++read) {
            const qint32 wrong = (truth + read) % 256;
            if (read <= test.misread)
                rig.channel.misread(kMisreadFirst, read, wrong);
            values << QString::number(read <= test.misread ? wrong : truth);
        }
        QTemporaryDir directory;
        const QString output = directory.filePath(QStringLiteral("image.bin"));

        EXPECT_EQ(
            rig.run({QStringLiteral("read"), QStringLiteral("--port"), ConsoleRig::devicePath(),
                     QStringLiteral("--verify"), QStringLiteral("-o"), output}),
            ExitCode::ReadsDisagree);
        EXPECT_FALSE(QFile::exists(output));
        const QStringList err = rig.streams.errLines();
        ASSERT_GE(err.size(), 2);
        EXPECT_EQ(err[err.size() - 2], QString::fromLatin1(test.why)
                                           .arg(QStringLiteral("F010"))
                                           .arg(kReads)
                                           .arg(values.join(QStringLiteral(", "))));
        EXPECT_EQ(err.last(),
                  QStringLiteral("1 address could not be proven in %1 reads. Nothing was saved.")
                      .arg(kReads));
        EXPECT_FALSE(rig.channel.isOpen());
    }
}

TEST_F(ConsoleVerify, reportsTheOneByteAFileHoldsWrong) {
    image::EepromImage saved = rig.instrumentImage();
    constexpr qint32 kChanged = 0xF123;
    const qint32 savedValue = wrongValue(kChanged, 7);
    saved[kChanged - image::kFirstAddress] = savedValue;
    const QString file = path("backup.bin");
    ASSERT_TRUE(makeFile(file, imageFile(file, saved)));

    EXPECT_EQ(rig.run(withPort({QStringLiteral("verify"), file})), ExitCode::ImagesDiffer);
    EXPECT_EQ(rig.streams.outLines(),
              QStringList({QStringLiteral("F123: file %1, instrument %2")
                               .arg(savedValue)
                               .arg(instrumentValue(kChanged)),
                           QStringLiteral("1 of 2048 addresses differ (low bytes compared).")}));
}

TEST_F(ConsoleVerify, findsAFileOfEachFormEqualToTheInstrument) {
    for (const char* name : {"backup.bin", "backup.hex", "backup.csv"}) {
        ConsoleRig fresh;
        const QString file = path(name);
        ASSERT_TRUE(makeFile(file, imageFile(file, fresh.instrumentImage())));
        EXPECT_EQ(fresh.run(withPort({QStringLiteral("verify"), file})), ExitCode::Success) << name;
        EXPECT_EQ(fresh.streams.outLines().last(),
                  QStringLiteral("Equal: all 2048 addresses alike (%1 compared).")
                      .arg(QLatin1String(name).endsWith(QLatin1String(".csv"))
                               ? QStringLiteral("full values")
                               : QStringLiteral("low bytes")))
            << name;
    }
}

// read --verify against a bench whose every reply is the value of the
// address asked before: it must end with ReadsDisagree and write nothing.
std::unique_ptr<ConsoleRig> verifyOnAShiftingBench(const QString& output,
                                                   const QByteArray& eeprom = {}) {
    sim::SimConfig shifting;
    shifting.shiftReplies = true;
    if (!eeprom.isEmpty())
        shifting.image = eeprom;
    auto shifted = std::make_unique<ConsoleRig>(shifting);
    EXPECT_EQ(
        shifted->run({QStringLiteral("read"), QStringLiteral("--port"), ConsoleRig::devicePath(),
                      QStringLiteral("--verify"), QStringLiteral("-o"), output}),
        ExitCode::ReadsDisagree);
    EXPECT_FALSE(QFile::exists(output));
    return shifted;
}

TEST_F(ConsoleVerify, aBenchWhoseRepliesAllComeOneAddressLateIsNeverVerified) {
    const std::unique_ptr<ConsoleRig> shifted = verifyOnAShiftingBench(path("image.bin"));
    for (const QString& line : shifted->streams.errLines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("Verified"))) << line.toStdString();
}

TEST_F(ConsoleVerify,
       aShiftingBenchWithAnErasedEepromIsCaughtByItsRepliesNotKeepingToTheirAddresses) {
    // Erased but for lone bytes: reads in any order agree on 0xFF beside them.
    QByteArray eeprom(image::kImageSize, '\xFF');
    for (int k = 0; k < 32; ++k)
        eeprom[16 + 64 * k] = static_cast<char>(k + 1);
    const std::unique_ptr<ConsoleRig> shifted = verifyOnAShiftingBench(path("image.bin"), eeprom);
    EXPECT_TRUE(shifted->streams.errLines().last().startsWith(
        QStringLiteral("The replies do not keep to the addresses asked: ")))
        << shifted->streams.errLines().last().toStdString();
}

TEST_F(ConsoleVerify, comparesTheFileWithAnImageReadTwiceAndProven) {
    constexpr qint32 kMisread = 0xF123;
    const QString file = path("backup.bin");
    ASSERT_TRUE(makeFile(file, imageFile(file, rig.instrumentImage())));
    rig.channel.misread(kMisread, 2, wrongValue(kMisread, 3));

    EXPECT_EQ(rig.run(withPort({QStringLiteral("verify"), file})), ExitCode::Success);
    // Two whole reads and the check between them, and the address that
    // differed read again after two guards, with the few it vouched for.
    const QList<int> readAgain = readAgainCounts(rig.streams.errLines());
    ASSERT_EQ(readAgain.size(), 1);
    EXPECT_EQ(rig.passes(),
              2 * image::kImageSize + kProbePasses + kAsksPerAddressReadAgain * readAgain[0]);
    EXPECT_EQ(rig.streams.outLines().last(),
              QStringLiteral("Equal: all 2048 addresses alike (low bytes compared)."));
}

// A file read on a bench whose replies all come one address late, verified
// on the same bench: the two agree, and only the proof of the image shows
// that neither is the instrument's.
TEST_F(ConsoleVerify, aFileReadOnALaggingBenchIsNotFoundEqualOnTheSameBench) {
    sim::SimConfig shifting;
    shifting.shiftReplies = true;
    ConsoleRig shifted(shifting);
    image::EepromImage lagged = shifted.instrumentImage();
    for (std::size_t i = lagged.size() - 1; i > 0; --i)
        lagged[i] = lagged[i - 1];
    const QString file = path("lagged.bin");
    ASSERT_TRUE(makeFile(file, imageFile(file, lagged)));

    EXPECT_EQ(shifted.run(withPort({QStringLiteral("verify"), file})), ExitCode::ReadsDisagree);
    EXPECT_TRUE(shifted.streams.outLines().isEmpty());
}

// verify --quick: the same comparison on an image the quick read proved, in
// seconds rather than the paced read's eight and a half minutes.
TEST_F(ConsoleVerify, quicklyFindsAnEqualFileEqualAndTheOneByteADifferentFileHoldsWrong) {
    constexpr qint32 kChanged = 0xF456;
    const struct {
        const char* name;
        int offset;
        ExitCode exit;
    } files[] = {{"equal.bin", 0, ExitCode::Success}, {"changed.bin", 9, ExitCode::ImagesDiffer}};
    for (const auto& file : files) {
        ConsoleRig fresh;
        image::EepromImage saved = fresh.instrumentImage();
        const qint32 trueValue = saved[kChanged - image::kFirstAddress];
        saved[kChanged - image::kFirstAddress] = (trueValue + file.offset) % 256;
        const QString name = path(file.name);
        ASSERT_TRUE(makeFile(name, imageFile(name, saved)));

        EXPECT_EQ(fresh.run(withPort({QStringLiteral("verify"), QStringLiteral("--quick"), name})),
                  file.exit)
            << file.name;
        EXPECT_EQ(fresh.streams.outLines().last(),
                  file.offset == 0
                      ? QStringLiteral("Equal: all 2048 addresses alike (low bytes compared).")
                      : QStringLiteral("1 of 2048 addresses differ (low bytes compared)."))
            << file.name;
        if (file.offset != 0) {
            EXPECT_TRUE(
                fresh.streams.outLines().contains(QStringLiteral("F456: file %1, instrument %2")
                                                      .arg(saved[kChanged - image::kFirstAddress])
                                                      .arg(trueValue)));
        }
        EXPECT_LT(fresh.scheduler.now(), 60'000) << file.name;
    }
}

TEST_F(ConsoleVerify, readsNothingWhenTheFileIsNoImage) {
    const QString file = path("short.bin");
    ASSERT_TRUE(makeFile(file, QByteArray(image::kImageSize - 1, '\0')));
    EXPECT_EQ(rig.run(withPort({QStringLiteral("verify"), file})), ExitCode::NotAnImage);
    EXPECT_TRUE(rig.line.openAttempts().isEmpty());
    ASSERT_EQ(rig.streams.errLines().size(), 1);
    EXPECT_TRUE(rig.streams.errLines().first().startsWith(file + QStringLiteral(": ")));
}

} // namespace
