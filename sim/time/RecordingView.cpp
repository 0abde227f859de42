/*
 * Keeps what the link does to its window so that a test can read it back: progress values, log
 * lines and boxes go into lists in the order they came. Showing a box can also pump the scheduler,
 * so other events may run before the call returns.
 */
#include "RecordingView.h"

#include "PortName.h"
#include "WaitPumping.h"

RecordingView::RecordingView(SimScheduler& scheduler)
    : m_scheduler(scheduler) {
    // The buttons as the window starts: only Open can be clicked.
    for (LinkButton button : {LinkButton::SearchGpib, LinkButton::Is2955, LinkButton::Read,
                              LinkButton::SaveBin, LinkButton::SaveHex, LinkButton::SaveCsv})
        m_enabled[button] = false;
    m_enabled[LinkButton::Open] = true;
}

PortChoice RecordingView::portChoice() const {
    return {m_portText, ports::portNameFromText(m_portText)};
}

void RecordingView::setProgress(int percent) {
    m_progress = percent;
    m_progressHistory.append(percent);
}

// The pairs must be replaced before the lone carriage returns, or one line break would count as
// two. An entry that ends in a break adds an empty last line: "a\r\n" gives "a" and "".
void RecordingView::appendLog(const QString& entry) {
    QString text = entry;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_logLines += text.split(QLatin1Char('\n'));
}

void RecordingView::showBox(BoxKind kind, const QString& text) {
    m_boxes.append({m_scheduler.now(), kind, text});
    if (m_boxesCloseAtOnce || m_modalDuration <= 0)
        return;
    // A count and not a flag, since an event handled during the wait may show a second box;
    // modalOpen() holds until the outer one is done.
    ++m_modalDepth;
    WaitPumping(m_scheduler, static_cast<qint32>(m_modalDuration));
    --m_modalDepth;
}

QStringList RecordingView::boxTexts(BoxKind kind) const {
    QStringList texts;
    for (const Box& box : m_boxes) {
        if (box.kind == kind)
            texts.append(box.text);
    }
    return texts;
}
