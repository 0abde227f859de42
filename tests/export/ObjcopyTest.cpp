// A second tool reads what we write: binutils turns our HEX file back into our BIN file.

#include "SaveDoubles.h"
#include "SaveFlow.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(HexFileReadByObjcopy, givesBackExactlyTheBinFileOfTheSameImage) {
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    ASSERT_FALSE(objcopy.isEmpty()) << "objcopy (binutils) is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    ScriptedSaveDialog dialog;
    RecordedMessages messages;
    image::SaveFlow flow(dialog, messages);
    const image::EepromImage eepromImage = seededImage(20240611);
    dialog.answer(dir.filePath("eeprom.bin"));
    dialog.answer(dir.filePath("eeprom.hex"));
    flow.btnSaveBinClick(eepromImage);
    flow.btnSaveHexClick(eepromImage);
    ASSERT_EQ(messages.seen(), QStringList{});

    QProcess process;
    process.start(objcopy, {"-I", "ihex", "-O", "binary", dir.filePath("eeprom.hex"),
                            dir.filePath("objcopy.bin")});
    ASSERT_TRUE(process.waitForFinished());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QByteArray ours = readFile(dir.filePath("eeprom.bin"));
    EXPECT_EQ(ours.size(), 2048);
    EXPECT_EQ(readFile(dir.filePath("objcopy.bin")), ours);
}
