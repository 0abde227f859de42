/*
 * Looks for the active modal message box every 10 ms, from a timer that starts with the object and
 * fires inside the box's own nested event loop. A box not met before is recorded first and then
 * answered by the reaction, or by clickOk when none was given.
 */
#include "ModalBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>

#include <chrono>

namespace guitest {

namespace {

// Often enough that a box is answered long before any time-out of the link.
constexpr std::chrono::milliseconds kLookInterval{10};

} // namespace

ModalBoxWatcher::ModalBoxWatcher(Reaction onBox)
    : m_onBox(std::move(onBox)) {
    m_timer.setInterval(kLookInterval);
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxWatcher::look);
    m_timer.start();
}

QStringList ModalBoxWatcher::texts() const {
    QStringList result;
    for (const SeenBox& box : m_boxes)
        result.append(box.text);
    return result;
}

void ModalBoxWatcher::clickOk(QMessageBox& box) {
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->click();
}

void ModalBoxWatcher::look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box the reaction leaves open is found again 10 ms later, so it must not be recorded or
    // answered twice.
    if (!box || !box->isVisible() || m_handled.contains(box))
        return;
    m_handled.append(box);
    m_boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    if (m_onBox)
        m_onBox(*box);
    else
        clickOk(*box);
}

} // namespace guitest
