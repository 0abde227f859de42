/*
 * Runs a modal Qt file dialog set up from Filter, DefaultExt, InitialDir and FileName, and puts
 * the chosen path back into FileName.
 */
#include "QtSaveDialog.h"

#include <QDir>
#include <QFileDialog>

namespace image {

QtSaveDialog::QtSaveDialog(QWidget* parent)
    : m_parent(parent) {}

QStringList QtSaveDialog::nameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList result;
    // The parts are pairs of label and patterns; a last part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        result += QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return result;
}

bool QtSaveDialog::Execute() {
    QFileDialog dialog(m_parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(Filter));
    dialog.setDefaultSuffix(DefaultExt);
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    // A cancelled dialog leaves FileName as it was, so a name refused before is offered again.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(chosen.first());
    return true;
}

} // namespace image
