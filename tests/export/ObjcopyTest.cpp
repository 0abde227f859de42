// A second tool reads what we write: binutils turns our HEX file back into our BIN file, and
// what binutils writes of our files reads back as the same image.

#include "ImageFileText.h"
#include "ImageFormat.h"
#include "ImageReaders.h"
#include "SaveDoubles.h"
#include "SaveFlow.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT macros return from this helper only, not from the test that called it. Callers
// therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on to read a file that
// objcopy never wrote.
void runObjcopy(const QStringList& arguments) {
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    ASSERT_FALSE(objcopy.isEmpty()) << "objcopy (binutils) is needed";
    QProcess process;
    process.start(objcopy, arguments);
    // This is also false when the process could not be started, so a failed start ends here and
    // not at the exit code.
    ASSERT_TRUE(process.waitForFinished());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace

TEST(HexFileReadByObjcopy, givesBackExactlyTheBinFileOfTheSameImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    ScriptedSaveDialog dialog;
    RecordedMessages messages;
    image::SaveFlow flow(dialog, messages);
    const image::EepromImage eepromImage = seededImage(20240611);
    // Each click takes one answer from the front of the queue, so the BIN path must be queued
    // first, as the BIN button is clicked first.
    dialog.answer(dir.filePath("eeprom.bin"));
    dialog.answer(dir.filePath("eeprom.hex"));
    flow.btnSaveBinClick(eepromImage);
    flow.btnSaveHexClick(eepromImage);
    ASSERT_EQ(messages.seen(), QStringList{});

    ASSERT_NO_FATAL_FAILURE(runObjcopy(
        {"-I", "ihex", "-O", "binary", dir.filePath("eeprom.hex"), dir.filePath("objcopy.bin")}));

    const QByteArray ours = readFile(dir.filePath("eeprom.bin"));
    // Pins the full size, so two equally short files cannot pass the comparison that follows.
    EXPECT_EQ(ours.size(), 2048);
    EXPECT_EQ(readFile(dir.filePath("objcopy.bin")), ours);
}

struct ObjcopyRewriteCase {
    const char* name;
    image::ImageFormat ours;
    const char* inputForm;
};

class ObjcopyHexOfOurFile : public testing::TestWithParam<ObjcopyRewriteCase> {};

TEST_P(ObjcopyHexOfOurFile, readsBackAsTheSameImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ours =
        dir.filePath(GetParam().ours == image::ImageFormat::Bin ? "eeprom.bin" : "eeprom.hex");
    // The output is HEX in both cases, so the reader is given a HEX file even when our input was
    // BIN.
    const QString theirs = dir.filePath("objcopy.hex");
    const image::EepromImage eepromImage = shuffledBytes(20240612);
    writeFile(ours, image::fileContent(GetParam().ours, eepromImage));

    ASSERT_NO_FATAL_FAILURE(runObjcopy({"-I", GetParam().inputForm, "-O", "ihex", ours, theirs}));

    const image::ImageReadResult result = image::readImageFile(theirs);
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(result.image) << result.error.message().toStdString();
    EXPECT_EQ(*result.image, eepromImage);
}

INSTANTIATE_TEST_SUITE_P(
    OurForms, ObjcopyHexOfOurFile,
    testing::Values(ObjcopyRewriteCase{"hexRewritten", image::ImageFormat::Hex, "ihex"},
                    ObjcopyRewriteCase{"binConverted", image::ImageFormat::Bin, "binary"}),
    [](const testing::TestParamInfo<ObjcopyRewriteCase>& test) { return test.param.name; });
