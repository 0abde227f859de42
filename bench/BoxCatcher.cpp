#include "BoxCatcher.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

namespace bench {

BoxCatcher::BoxCatcher(QObject* window)
    : m_window(window) {
    m_window->installEventFilter(this);
}

bool BoxCatcher::eventFilter(QObject* watched, QEvent* event) {
    // A box is polished while it is being shown, and its parent hears of it:
    // by then the box is whole and holds its text.
    if (watched == m_window && event->type() == QEvent::ChildPolished) {
        if (auto* box = qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child()))
            caught(*box);
    }
    return QObject::eventFilter(watched, event);
}

void BoxCatcher::caught(QMessageBox& box) {
    m_boxes.append({{}, {}, std::chrono::steady_clock::now(), ProcessUsage::now()});
    // Answered from the box's own modal loop, as a person's click would be;
    // the box may be polished before it has its text, so that is read then.
    QPointer<QMessageBox> guarded(&box);
    const qsizetype index = m_boxes.size() - 1;
    QMetaObject::invokeMethod(
        &box,
        [this, guarded, index] {
            if (!guarded)
                return;
            m_boxes[index].title = guarded->windowTitle();
            m_boxes[index].text = guarded->text();
            if (QAbstractButton* ok = guarded->button(QMessageBox::Ok))
                ok->click();
            else
                guarded->done(QMessageBox::Ok);
        },
        Qt::QueuedConnection);
}

} // namespace bench
