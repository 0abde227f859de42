/*
 * Clicks Open once in a newly built window and gathers what it left behind into one OpenOutcome.
 * That is a plain value, so it outlasts the window, and the stream operators can carry it to
 * another process.
 */
#include "FaultOpenClick.h"

#include "ModalBoxWatcher.h"
#include "TMain.h"
#include "WindowTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace guitest {

// The stream holds no field names, so operator>> has to read the same fields in this same order.
QDataStream& operator<<(QDataStream& out, const OpenOutcome& o) {
    return out << o.boxTitles << o.boxTexts << o.boxIcons << o.log << o.state << o.openCaption
               << o.searchEnabled;
}

QDataStream& operator>>(QDataStream& in, OpenOutcome& o) {
    return in >> o.boxTitles >> o.boxTexts >> o.boxIcons >> o.log >> o.state >> o.openCaption >>
           o.searchEnabled;
}

OpenOutcome clickOpen(const QString& portText) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    window.setPortText(portText);
    window.show();
    // Has to stand before the click: a modal box holds click() until something answers it.
    ModalBoxWatcher watcher;
    auto* open = window.findChild<QPushButton*>(QStringLiteral("btnOpen"));
    open->click();

    OpenOutcome outcome;
    for (const SeenBox& box : watcher.boxes()) {
        outcome.boxTitles.append(box.title);
        outcome.boxTexts.append(box.text);
        outcome.boxIcons.append(box.icon);
    }
    outcome.log = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
    outcome.state = static_cast<qint32>(window.link().variables().linkState);
    outcome.openCaption = open->text();
    outcome.searchEnabled =
        window.findChild<QPushButton*>(QStringLiteral("btnSearchGPIB"))->isEnabled();
    return outcome;
}

} // namespace guitest
