/*
 * Lets the export tests drive the save flow without a user and compare the results on disk. A test
 * queues answers, clicks through clickSave, and then sets the file's content against
 * fileContentFor, which builds the expected bytes with the image library's own format functions.
 * Those comparisons thus check the flow, not the formats themselves.
 */
#include "SaveDoubles.h"

#include "ImageFormats.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

bool ScriptedSaveDialog::Execute() {
    // Recorded before the answers are looked at, so a showing that the test did not expect is
    // listed too.
    m_shown.push_back(state());
    if (m_answers.empty()) {
        ADD_FAILURE() << "the dialog was shown more often than the test expected";
        return false;
    }
    const std::optional<QString> answer = m_answers.front();
    m_answers.pop_front();
    // A cancel leaves FileName as it was; only a confirmed path replaces it.
    if (!answer)
        return false;
    FileName = *answer;
    return true;
}

// The standard fixes the generator's sequence but not the distribution's algorithm, so another
// standard library may give other values for the same seed.
image::EepromImage seededImage(unsigned seed) {
    std::mt19937 generator(seed);
    // Mostly bytes, with values beyond a byte and negative ones mixed in.
    std::uniform_int_distribution<qint32> values(-300, 1300);
    image::EepromImage result;
    for (qint32& entry : result)
        entry = values(generator);
    return result;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // ASSERT needs a void function, so a failed open is reported here and the caller still gets an
    // empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

std::ostream& operator<<(std::ostream& out, SaveButton button) {
    return out << extensionOf(button).toStdString();
}

void clickSave(image::SaveFlow& flow, SaveButton button, const image::EepromImage& eepromImage) {
    switch (button) {
    case SaveButton::Bin:
        flow.btnSaveBinClick(eepromImage);
        return;
    case SaveButton::Hex:
        flow.btnSaveHexClick(eepromImage);
        return;
    case SaveButton::Csv:
        flow.btnSaveCSVClick(eepromImage);
        return;
    }
}

QByteArray fileContentFor(SaveButton button, const image::EepromImage& eepromImage) {
    switch (button) {
    case SaveButton::Bin:
        return image::ImageBytes(eepromImage);
    case SaveButton::Hex:
        return image::hexFileContent(eepromImage);
    case SaveButton::Csv:
        return image::csvFileContent(eepromImage);
    }
    return {};
}

QString extensionOf(SaveButton button) {
    switch (button) {
    case SaveButton::Bin:
        return QStringLiteral("bin");
    case SaveButton::Hex:
        return QStringLiteral("hex");
    case SaveButton::Csv:
        return QStringLiteral("csv");
    }
    return {};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in QString's namespace, the
// global one.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
