#include "SaveFlow.h"

#include "ImageFileWrite.h"
#include "SaveErrorTexts.h"

#include <QDir>
#include <QFileInfo>

namespace image {

SaveFlow::SaveFlow(SaveDialog& dialog, SaveMessages& messages)
    : m_dialog(dialog)
    , m_messages(messages) {}

bool SaveFlow::btnSaveBinClick(const EepromImage& eepromImage) {
    return chooseNewFile(QStringLiteral("Bin file|*.bin"), QStringLiteral("bin"),
                         CancelNotice::Shown) &&
           writeByteForm(ImageFormat::Bin, eepromImage);
}

bool SaveFlow::btnSaveHexClick(const EepromImage& eepromImage) {
    return chooseNewFile(QStringLiteral("Hex Intel file|*.hex"), QStringLiteral("hex"),
                         CancelNotice::Shown) &&
           writeByteForm(ImageFormat::Hex, eepromImage);
}

bool SaveFlow::btnSaveCSVClick(const EepromImage& eepromImage) {
    // A cancelled CSV save ends silently.
    return chooseNewFile(QStringLiteral("CSV file|*.csv"), QStringLiteral("csv"),
                         CancelNotice::Silent) &&
           writeCsv(eepromImage);
}

bool SaveFlow::fileExists(const QString& path) const {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool SaveFlow::chooseNewFile(const QString& filter, const QString& defaultExt,
                             CancelNotice notice) {
    m_dialog.Filter = filter;
    m_dialog.DefaultExt = defaultExt;
    if (!m_dialog.Execute()) {
        if (notice == CancelNotice::Shown)
            m_messages.informationMessage(kCancelledText);
        return false;
    }
    // Also for a file refused below: the next dialog opens where the user just was.
    m_dialog.InitialDir = QDir::toNativeSeparators(QFileInfo(m_dialog.FileName).absolutePath());
    if (fileExists(m_dialog.FileName)) {
        // FileName stays, so the next dialog shows the refused name again.
        showError(kFileExistsText);
        return false;
    }
    return true;
}

bool SaveFlow::writeByteForm(ImageFormat format, const EepromImage& eepromImage) {
    const QString path = m_dialog.FileName;
    if (path.size() > kMaxPathLength) {
        showError(kInvalidFilenameText);
        return false;
    }
    const ImageFileWrite write =
        writeImageFile(path, format, eepromImage, saveButtonRequests(format));
    // After the attempt FileName is cleared, except when the name was taken
    // meanwhile (refused like an existing file) or the close failed.
    if (write.status != WriteStatus::AlreadyExists && write.status != WriteStatus::CloseFailed)
        m_dialog.FileName.clear();
    if (write.cutShortSilently)
        m_messages.informationMessage(write.text);
    else if (!write.whole)
        showError(write.text);
    return write.whole;
}

bool SaveFlow::writeCsv(const EepromImage& eepromImage) {
    const ImageFileWrite write = writeImageFile(m_dialog.FileName, ImageFormat::Csv, eepromImage,
                                                saveButtonRequests(ImageFormat::Csv));
    // FileName is cleared only by a complete save: after a failure the dialog offers it again.
    if (write.whole)
        m_dialog.FileName.clear();
    else
        showError(write.text);
    return write.whole;
}

void SaveFlow::showError(const QString& text) {
    m_messages.errorDisplay(withFinalDot(text));
}

} // namespace image
