/*
 * Puts a modal yes-or-no question and returns true only for an explicit Yes; Escape or dismissing
 * the box counts as No, so the window stays open.
 */
#include "CloseQuestion.h"

#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QMessageBox>

bool closeDespiteUnsavedRead(QWidget* parent) {
    QMessageBox box(QMessageBox::Question,
                    applicationTitle(QCoreApplication::applicationFilePath()),
                    QStringLiteral("The EEPROM image read has not been saved.\nClose anyway?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}
