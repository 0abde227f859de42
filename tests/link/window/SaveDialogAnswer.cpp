#include "SaveDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <chrono>

namespace guitest {

namespace {

// Often enough that the dialog is answered at once.
constexpr std::chrono::milliseconds kLookInterval{10};

} // namespace

SaveDialogAnswer::SaveDialogAnswer(QString path)
    : m_path(std::move(path)) {
    m_timer.setInterval(kLookInterval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start();
}

void SaveDialogAnswer::look() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    ++m_seen;
    if (m_path.isEmpty()) {
        dialog->reject();
        return;
    }
    // selectFile() leaves the name field alone while it has the focus;
    // typing the name is what a person does anyway.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return;
    name->setText(m_path);
    QMetaObject::invokeMethod(dialog, "accept");
}

} // namespace guitest
