#pragma once

#include "SaveDialog.h"

#include <QStringList>

class QWidget;

namespace image {

// The save dialog on Qt's own file dialog (not the desktop's), so it behaves the same on
// every platform. It never asks about replacing a file: the save buttons refuse existing
// files themselves.
class QtSaveDialog : public SaveDialog {
public:
    explicit QtSaveDialog(QWidget* parent = nullptr);

    bool Execute() override;

    // "Bin file|*.bin" becomes "Bin file (*.bin)"; "a|*.x;*.y|b|*.z" gives two filters.
    static QStringList nameFilters(const QString& filter);

private:
    QWidget* m_parent = nullptr;
};

} // namespace image
