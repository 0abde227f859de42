#pragma once

#include "EepromImage.h"
#include "ImageFormat.h"
#include "SaveDialog.h"
#include "SaveMessages.h"

#include <QString>

namespace image {

// The three save buttons. Each asks for a file that must not exist yet, writes the image in
// its form and reports the outcome. They write whatever the image holds when clicked.
class SaveFlow {
public:
    // A BIN or HEX path longer than this (in UTF-16 units) is refused before anything is created.
    static constexpr int kMaxPathLength = 259;

    SaveFlow(SaveDialog& dialog, SaveMessages& messages);
    virtual ~SaveFlow() = default;
    SaveFlow(const SaveFlow&) = delete;
    SaveFlow& operator=(const SaveFlow&) = delete;

    // Each returns whether the image is now in a file.
    bool btnSaveBinClick(const EepromImage& eepromImage);
    bool btnSaveHexClick(const EepromImage& eepromImage);
    bool btnSaveCSVClick(const EepromImage& eepromImage);

protected:
    // True for an existing file or a link to one, false for a folder. Only a courtesy: the
    // file is created exclusively, so a file that appears after this test is not touched
    // either. Virtual so that a test can make a file appear right after it.
    virtual bool fileExists(const QString& path) const;

private:
    enum class CancelNotice { Shown, Silent };

    bool chooseNewFile(const QString& filter, const QString& defaultExt, CancelNotice notice);
    bool writeByteForm(ImageFormat format, const EepromImage& eepromImage);
    bool writeCsv(const EepromImage& eepromImage);
    void showError(const QString& text);

    SaveDialog& m_dialog;
    SaveMessages& m_messages;
};

} // namespace image
