#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace guitest {

// What a message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Watches for modal message boxes while the code under test runs its own
// modal loops, records each box once and answers it: by default with OK, or
// with whatever `onBox` does (it may leave the box open).
class ModalBoxWatcher : public QObject {
public:
    using Reaction = std::function<void(QMessageBox& box)>;

    explicit ModalBoxWatcher(Reaction onBox = {});

    const QList<SeenBox>& boxes() const { return m_boxes; }
    QStringList texts() const;

    static void clickOk(QMessageBox& box);

private:
    void look();

    Reaction m_onBox;
    QTimer m_timer;
    QList<SeenBox> m_boxes;
    // Boxes live on the stack, so a later one may have the address of an
    // earlier one; a guarded pointer forgets a box once it is gone.
    QList<QPointer<QMessageBox>> m_handled;
};

} // namespace guitest
