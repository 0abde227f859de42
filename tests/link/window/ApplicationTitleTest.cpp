/*
 * Checks applicationTitle against a table of paths and expected titles, tracing the path so that a
 * failing row can be told from the others.
 */
#include "ApplicationTitle.h"

#include <gtest/gtest.h>

namespace {

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(ApplicationTitle, isTheFileNameCutBeforeItsFirstDotWithAllButTheFirstCharacterInLowerCase) {
    // Read.Eeprom.v2 stops at its first dot, not its last; .hidden starts with its dot, so nothing
    // is left.
    const TitleCase cases[] = {
        {"/usr/bin/marconi-eeprom", "marconi-eeprom"},
        {"marconi-eeprom", "marconi-eeprom"},
        {"/opt/Tools/MarconiEEPROM", "Marconieeprom"},
        {"/opt/tools/READ2955.exe", "Read2955"},
        {"/opt/tools/Read.Eeprom.v2", "Read"},
        {"./x", "x"},
        {"/home/u/.hidden", ""},
        {"/home/u/ÉCOLE", "École"},
        {"", ""},
    };
    for (const TitleCase& titleCase : cases) {
        SCOPED_TRACE(titleCase.path);
        EXPECT_EQ(applicationTitle(QString::fromUtf8(titleCase.path)),
                  QString::fromUtf8(titleCase.title));
    }
}

} // namespace
