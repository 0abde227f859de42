/*
 * Checks that a file is created only under a free name and that its bytes arrive unchanged. Most
 * tests go through writeNewFile(), which creates and writes in one call; others use ExclusiveFile
 * directly to see its state and its error. A name already taken gives AlreadyExists, and the other
 * failed creations tried here give CreateFailed with the system's error number.
 */
#include "ExclusiveFile.h"
#include "NewFileWrite.h"
#include "SaveDoubles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using image::ExclusiveFile;
using image::WriteRequests;
using image::WriteStatus;

class ExclusiveFileTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The framework builds a new fixture for each test, so each has an empty folder of its own,
    // removed with its contents at the end.
    QTemporaryDir m_dir;
};

TEST_F(ExclusiveFileTest, createsANewFileWithExactlyTheBytesWritten) {
    // The length is given because the content starts with a zero byte, where a plain C string
    // would end. The line break at the end would show any translation of line ends.
    const QByteArray content("\x00\x01\xFE\xFF\r\n", 6);
    const image::WriteResult result =
        image::writeNewFile(path("new.bin"), content, WriteRequests::UntilDone);
    EXPECT_EQ(result.status, WriteStatus::Written);
    EXPECT_EQ(result.bytesWritten, 6);
    EXPECT_EQ(readFile(path("new.bin")), content);
}

TEST_F(ExclusiveFileTest, refusesAnExistingFileAndLeavesItUntouched) {
    writeFile(path("taken.bin"), "someone else's");
    ExclusiveFile file;
    EXPECT_FALSE(file.create(path("taken.bin")));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.lastError(), EEXIST);
    EXPECT_TRUE(file.lastErrorIsAlreadyExists());

    const image::WriteResult result =
        image::writeNewFile(path("taken.bin"), "mine", WriteRequests::Single);
    EXPECT_EQ(result.status, WriteStatus::AlreadyExists);
    EXPECT_EQ(readFile(path("taken.bin")), "someone else's");
}

TEST_F(ExclusiveFileTest, neverWritesThroughALinkThatLeadsNowhere) {
    // The target is never created, so the link leads nowhere. An ordinary creating open would
    // follow it and make target.bin; here the link itself must count as a taken name.
    ASSERT_TRUE(QFile::link(path("target.bin"), path("link.bin")));
    const image::WriteResult result =
        image::writeNewFile(path("link.bin"), "mine", WriteRequests::Single);
    EXPECT_EQ(result.status, WriteStatus::AlreadyExists);
    EXPECT_FALSE(QFileInfo::exists(path("target.bin")));
}

TEST_F(ExclusiveFileTest, refusesAFolderOfThatName) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.bin"));
    const image::WriteResult result =
        image::writeNewFile(path("folder.bin"), "mine", WriteRequests::Single);
    EXPECT_EQ(result.status, WriteStatus::AlreadyExists);
    EXPECT_TRUE(QFileInfo(path("folder.bin")).isDir());
}

// Two ways for the path itself to fail: a parent folder that does not exist gives ENOENT, and a
// plain file used as a folder gives ENOTDIR.
TEST_F(ExclusiveFileTest, keepsTheSystemErrorOfAFailedCreation) {
    const image::WriteResult missing =
        image::writeNewFile(path("missing/x.bin"), "mine", WriteRequests::Single);
    EXPECT_EQ(missing.status, WriteStatus::CreateFailed);
    EXPECT_EQ(missing.systemError, ENOENT);

    writeFile(path("plain"), "a file, not a folder");
    const image::WriteResult notFolder =
        image::writeNewFile(path("plain/x.bin"), "mine", WriteRequests::Single);
    EXPECT_EQ(notFolder.status, WriteStatus::CreateFailed);
    EXPECT_EQ(notFolder.systemError, ENOTDIR);
}

TEST_F(ExclusiveFileTest, isClosedAfterCloseAndClosingTwiceIsHarmless) {
    ExclusiveFile file;
    ASSERT_TRUE(file.create(path("a.bin")));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.writeOnce("abc", 3), 3);
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isOpen());
    // With nothing left open, a second close() still reports success.
    EXPECT_TRUE(file.close());
    // Read back after closing, so the three bytes are checked as they stand in the file.
    EXPECT_EQ(readFile(path("a.bin")), "abc");
}
