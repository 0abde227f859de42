#include "SaveFlow.h"

#include "ImageFormats.h"
#include "NewFileWrite.h"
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
           writeByteForm(ImageBytes(eepromImage), WriteRequests::Single);
}

bool SaveFlow::btnSaveHexClick(const EepromImage& eepromImage) {
    return chooseNewFile(QStringLiteral("Hex Intel file|*.hex"), QStringLiteral("hex"),
                         CancelNotice::Shown) &&
           writeByteForm(hexFileContent(eepromImage), WriteRequests::UntilDone);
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

bool SaveFlow::writeByteForm(const QByteArray& content, WriteRequests requests) {
    const QString path = m_dialog.FileName;
    if (path.size() > kMaxPathLength) {
        showError(kInvalidFilenameText);
        return false;
    }
    const WriteResult result = writeNewFile(path, content, requests);

    // After the attempt the file is closed and FileName cleared, except when the name was
    // taken meanwhile (refused like an existing file) or the close failed.
    switch (result.status) {
    case WriteStatus::AlreadyExists:
        showError(kFileExistsText);
        return false;
    case WriteStatus::CreateFailed:
        m_dialog.FileName.clear();
        showError(ioErrorText(result.systemError));
        return false;
    case WriteStatus::WriteFailed:
        m_dialog.FileName.clear();
        // A HEX write that wrote nothing without a system error is a short write too.
        showError(result.systemError == 0 ? kWritingDataErrorText
                                          : ioErrorText(result.systemError));
        return false;
    case WriteStatus::Written:
        m_dialog.FileName.clear();
        break;
    case WriteStatus::CloseFailed:
        break;
    }
    // The BIN file's one write request may take fewer bytes without an error.
    const bool complete = result.bytesWritten == content.size();
    if (!complete)
        m_messages.informationMessage(kWritingDataErrorText);
    if (result.status == WriteStatus::CloseFailed) {
        showError(ioErrorText(result.systemError));
        return false;
    }
    return complete;
}

bool SaveFlow::writeCsv(const EepromImage& eepromImage) {
    const QString path = m_dialog.FileName;
    const WriteResult result =
        writeNewFile(path, csvFileContent(eepromImage), WriteRequests::UntilDone);
    // FileName is cleared only by a complete save: after a failure the dialog offers it again.
    switch (result.status) {
    case WriteStatus::Written:
        m_dialog.FileName.clear();
        return true;
    case WriteStatus::AlreadyExists:
        showError(kFileExistsText);
        return false;
    case WriteStatus::CreateFailed:
        showError(cannotCreateFileText(path, result.systemError));
        return false;
    case WriteStatus::WriteFailed:
    case WriteStatus::CloseFailed:
        showError(streamWriteErrorText(result.systemError));
        return false;
    }
    return false;
}

void SaveFlow::showError(const QString& text) {
    m_messages.errorDisplay(withFinalDot(text));
}

} // namespace image
