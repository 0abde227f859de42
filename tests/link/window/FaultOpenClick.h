#pragma once

#include <QDataStream>
#include <QList>
#include <QString>
#include <QStringList>

namespace guitest {

// What one click on Open left on the screen of a fresh window.
struct OpenOutcome {
    QStringList boxTitles;
    QStringList boxTexts;
    QList<int> boxIcons;
    QString log;
    qint32 state = -1;
    QString openCaption;
    bool searchEnabled = true;
};

QDataStream& operator<<(QDataStream& out, const OpenOutcome& outcome);
QDataStream& operator>>(QDataStream& in, OpenOutcome& outcome);

// A fresh window with `portText` in its port box, one click on Open, every
// box answered. No test macros: a helper program runs it too.
OpenOutcome clickOpen(const QString& portText);

} // namespace guitest
