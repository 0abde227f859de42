#include "ConsoleText.h"

#include <QRegularExpression>

namespace console {

namespace {

// Back to the start of the line, and after the text, erase what an earlier,
// longer line left there.
const QByteArray kLineStart = QByteArrayLiteral("\r");
const QByteArray kEraseToLineEnd = QByteArrayLiteral("\x1b[K");

QByteArray line(const QString& text) {
    return text.toLocal8Bit() + '\n';
}

} // namespace

void ConsoleText::result(const QString& text) {
    endProgressLine();
    m_streams.writeOut(line(text));
}

void ConsoleText::note(const QString& text) {
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    endProgressLine();
    QString lines = text;
    lines.replace(kLineBreak, QStringLiteral("\n"));
    m_streams.writeErr(line(lines));
}

void ConsoleText::progress(const QString& text) {
    if (!redrawsProgress()) {
        m_streams.writeErr(line(text));
        return;
    }
    m_streams.writeErr(kLineStart + text.toLocal8Bit() + kEraseToLineEnd);
    m_progressShown = true;
}

void ConsoleText::endProgressLine() {
    if (!m_progressShown)
        return;
    m_streams.writeErr(QByteArrayLiteral("\n"));
    m_progressShown = false;
}

} // namespace console
