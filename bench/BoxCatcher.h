#pragma once

#include "ProcessUsage.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

class QMessageBox;

namespace bench {

// Watches one window for the message boxes it opens, notes when each one
// appeared and what the process had used by then, and answers it with OK as
// soon as its modal loop runs. It looks only at the window's own events, so
// it adds nothing to the events of the loop being measured.
class BoxCatcher : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        std::chrono::steady_clock::time_point shownAt;
        ProcessUsage usageAtShow;
    };

    explicit BoxCatcher(QObject* window);

    const QList<Seen>& boxes() const { return m_boxes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void caught(QMessageBox& box);

    QObject* m_window = nullptr;
    QList<Seen> m_boxes;
};

} // namespace bench
