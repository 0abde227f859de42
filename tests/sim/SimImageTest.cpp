/*
 * Checks that generateImage() gives 2048 bytes that depend on the seed alone, and that
 * loadImageFile() accepts a file of exactly that size. The file tests write their bytes into a
 * temporary directory through ImageFile and load them back by path; a refused file gives nullopt
 * and a message.
 */
#include "SimImage.h"

#include "ByteArrayPrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(GeneratedImage, hasTheSizeOfTheEeprom) {
    for (const quint64 seed : {0ULL, 1ULL, 2955ULL, ~0ULL})
        EXPECT_EQ(sim::generateImage(seed).size(), 2048) << "seed " << seed;
}

TEST(GeneratedImage, isTheSameForTheSameSeed) {
    EXPECT_EQ(sim::generateImage(77), sim::generateImage(77));
}

TEST(GeneratedImage, differsBetweenSeeds) {
    const QByteArray images[] = {sim::generateImage(0), sim::generateImage(1),
                                 sim::generateImage(2), sim::generateImage(2955)};
    // The inner index starts past the outer one, so each of the six pairs is compared once.
    for (size_t i = 0; i < std::size(images); ++i)
        for (size_t k = i + 1; k < std::size(images); ++k)
            EXPECT_NE(images[i], images[k]) << i << " and " << k;
}

// The published first outputs of SplitMix64 from state 0, little-endian:
// 0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4.
TEST(GeneratedImage, followsThePublishedSplitMix64Sequence) {
    // Each 64-bit output is stored lowest byte first, so the one ending in cdaf begins with af cd.
    const QByteArray expected("\xaf\xcd\x1d\x7b\x39\xa8\x20\xe2"
                              "\xf4\x65\xb9\xa1\x6a\x9e\x78\x6e",
                              16);
    EXPECT_EQ(sim::generateImage(0).left(16), expected);
}

class ImageFile : public testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The file is
    // closed, and so flushed, on return, before loadImageFile() opens it. Calls within a test
    // share one path, and Truncate drops the former content.
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("image.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ImageFile, ofExactly2048BytesIsLoadedAsItIs) {
    const QByteArray image = sim::generateImage(5);
    // Preset so that a message written on success would show.
    QString error = QStringLiteral("untouched");
    EXPECT_EQ(sim::loadImageFile(write(image), &error), image);
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

TEST_F(ImageFile, ofAnyOtherSizeIsRefusedWithTheReason) {
    for (const int size : {0, 1, 2047, 2049, 4096}) {
        const QString path = write(QByteArray(size, 'a'));
        QString error;
        EXPECT_EQ(sim::loadImageFile(path, &error), std::nullopt) << size << " bytes";
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("2048"))) << error.toStdString();
    }
}

TEST_F(ImageFile, thatIsMissingIsRefused) {
    QString error;
    EXPECT_EQ(sim::loadImageFile(m_dir.filePath(QStringLiteral("none.bin")), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
