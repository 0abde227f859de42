#pragma once

#include <QString>
#include <QTimer>

namespace guitest {

// Answers the save dialog when it shows: with a file name, or by cancelling
// when the name is empty.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString path);
    int dialogsSeen() const { return m_seen; }

private:
    void look();

    QString m_path;
    QTimer m_timer;
    int m_seen = 0;
};

} // namespace guitest
