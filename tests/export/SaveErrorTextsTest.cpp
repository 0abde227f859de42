/*
 * Checks the wording of save errors from the system's code to the sentence the user reads. Tables
 * of cases pin three steps: a code becomes a short text, a system description loses its trailing
 * characters, and a final dot is added for display. The POSIX and Windows tables are separate
 * functions that take plain numbers, so both are tested on whichever platform runs this. The CSV
 * texts are checked apart, since they carry the system's own description.
 */
#include "SaveErrorTexts.h"

#include <gtest/gtest.h>

#include <cerrno>

struct ErrorTextCase {
    int code;
    const char* text;
};

class PosixErrorText : public testing::TestWithParam<ErrorTextCase> {};

// Several codes share one text, and a code without a text of its own falls back to its number:
// ENOSPC is 28 on Linux, hence "I/O error 28".
TEST_P(PosixErrorText, isTheUsersText) {
    EXPECT_EQ(image::posixIoErrorText(GetParam().code), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(CreatingAndWriting, PosixErrorText,
                         testing::Values(ErrorTextCase{ENOENT, "Invalid filename"},
                                         ErrorTextCase{ENOTDIR, "Invalid filename"},
                                         ErrorTextCase{ENAMETOOLONG, "Invalid filename"},
                                         ErrorTextCase{EMFILE, "Too many open files"},
                                         ErrorTextCase{ENFILE, "Too many open files"},
                                         ErrorTextCase{EACCES, "File access denied"},
                                         ErrorTextCase{EPERM, "File access denied"},
                                         ErrorTextCase{EROFS, "File access denied"},
                                         ErrorTextCase{ENOSPC, "I/O error 28"},
                                         ErrorTextCase{EFBIG, "I/O error 27"},
                                         ErrorTextCase{EIO, "I/O error 5"},
                                         ErrorTextCase{EEXIST, "I/O error 17"}));

class WindowsErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(WindowsErrorText, isTheUsersText) {
    EXPECT_EQ(image::windowsIoErrorText(GetParam().code), QString::fromUtf8(GetParam().text));
}

// The numbers are Windows error codes and do not match errno: 2 is "File not found" here, while
// ENOENT, also 2 on Linux, gives "Invalid filename" in the POSIX table.
INSTANTIATE_TEST_SUITE_P(
    CreatingAndWriting, WindowsErrorText,
    testing::Values(ErrorTextCase{2, "File not found"}, ErrorTextCase{3, "Invalid filename"},
                    ErrorTextCase{4, "Too many open files"}, ErrorTextCase{5, "File access denied"},
                    ErrorTextCase{112, "I/O error 112"}, ErrorTextCase{32, "I/O error 32"},
                    ErrorTextCase{1, "I/O error 1"}));

TEST(IoErrorText, usesThisPlatformsTable) {
#ifdef Q_OS_WIN
    EXPECT_EQ(image::ioErrorText(2), "File not found");
#else
    // These two codes are enough to tell the tables apart: the Windows one gives "File not found"
    // for 2, the value of ENOENT.
    EXPECT_EQ(image::ioErrorText(ENOENT), "Invalid filename");
    EXPECT_EQ(image::ioErrorText(EACCES), "File access denied");
#endif
}

struct TextCase {
    const char* before;
    const char* after;
};

class FinalDot : public testing::TestWithParam<TextCase> {};

// The last character decides: a dot is added only when its code is above 0x2E, the full stop. "I/O
// error 28" ends in '8' (0x38) and gets one; a text ending in a dot, a space or ')' stays as it
// is. An empty text has no last character and stays empty.
TEST_P(FinalDot, isAddedAfterACharacterAboveTheFullStop) {
    EXPECT_EQ(image::withFinalDot(QString::fromUtf8(GetParam().before)),
              QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    ErrorDisplay, FinalDot,
    testing::Values(TextCase{"File access denied", "File access denied."},
                    TextCase{"File already exists. Cannot overwrite.",
                             "File already exists. Cannot overwrite."},
                    TextCase{"I/O error 28", "I/O error 28."},
                    TextCase{"Writing data error...", "Writing data error..."},
                    TextCase{"ends in a slash/", "ends in a slash/."},    // '/' is 0x2F
                    TextCase{"ends in a dash-", "ends in a dash-"},       // '-' is 0x2D
                    TextCase{"ends in a bracket)", "ends in a bracket)"}, // ')' is 0x29
                    TextCase{"ends in a space ", "ends in a space "},
                    TextCase{"Umlaut ü", "Umlaut ü."}, TextCase{"", ""}));

class TrimmedDescription : public testing::TestWithParam<TextCase> {};

// Trimming goes on from the end while it meets a blank, a control character or a full stop, in any
// mixture. "Disk full. . \t\x7F" loses the delete character, the tab, the blanks and both dots,
// and stops at the 'l'. The dot inside "v1.2 is not ready" is never reached, and " .\n" is used up
// entirely.
TEST_P(TrimmedDescription, losesTrailingBlanksControlsAndFullStops) {
    EXPECT_EQ(image::trimmedDescription(QString::fromUtf8(GetParam().before)),
              QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(SystemTexts, TrimmedDescription,
                         testing::Values(TextCase{"Access is denied.\r\n", "Access is denied"},
                                         TextCase{"Permission denied", "Permission denied"},
                                         TextCase{"Disk full. . \t\x7F", "Disk full"},
                                         TextCase{"v1.2 is not ready", "v1.2 is not ready"},
                                         TextCase{" .\n", ""}, TextCase{"", ""}));

// The expected texts have no final dot, because adding it is the separate step tested by FinalDot.
TEST(CsvErrorText, namesThePathAndTheSystemsDescription) {
    EXPECT_EQ(image::cannotCreateFileText(QStringLiteral("/data/eeprom.csv"), EACCES),
              QStringLiteral("Cannot create file \"/data/eeprom.csv\". Permission denied"));
    EXPECT_EQ(image::cannotCreateFileText(QStringLiteral("/x/y.csv"), ENOENT),
              QStringLiteral("Cannot create file \"/x/y.csv\". No such file or directory"));
}

// Code 0 stands for a write that came up short without a system error, so there is no description
// and no colon either.
TEST(CsvErrorText, ofAWriteAddsTheDescriptionOnlyWhenThereIsAnError) {
    EXPECT_EQ(image::streamWriteErrorText(0), QStringLiteral("Stream write error"));
    EXPECT_EQ(image::streamWriteErrorText(EFBIG),
              QStringLiteral("Stream write error: File too large"));
    EXPECT_EQ(image::streamWriteErrorText(ENOSPC),
              QStringLiteral("Stream write error: No space left on device"));
}
