/*
 * Turns the passes of a read into progress lines. A run begins with start, which clears the
 * counts; after that a change of address, or a stored value, moves the done count, and show
 * decides whether a line is due. The time left is reckoned from the addresses not done, not from a
 * clock.
 */
#include "ReadProgress.h"

#include "AddressText.h"

namespace console {

QString durationText(std::chrono::seconds duration) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(duration);
    // What is left after the whole minutes: 512 s gives 8 min and 32 s.
    const auto seconds = duration - minutes;
    if (minutes.count() == 0)
        return QStringLiteral("%1 s").arg(seconds.count());
    if (seconds.count() == 0)
        return QStringLiteral("%1 min").arg(minutes.count());
    return QStringLiteral("%1 min %2 s").arg(minutes.count()).arg(seconds.count());
}

void ReadProgress::start(const QString& phase, qsizetype addressCount) {
    m_phase = phase;
    m_count = addressCount;
    m_done = 0;
    m_current.reset();
    m_repeated = 0;
    m_lastPlainStep = -1;
    m_lastBehind.reset();
}

void ReadProgress::passStarted(qint32 address) {
    if (m_current == address) {
        ++m_repeated;
    } else {
        // The first address of a run follows no other, so it completes none.
        if (m_current)
            ++m_done;
        m_current = address;
    }
    show(address, true);
}

void ReadProgress::valueStored(qint32 address) {
    // Capped at the run's count, so that extra values cannot push the percentage past 100.
    if (m_done < m_count)
        ++m_done;
    show(address, false);
}

void ReadProgress::show(qint32 address, bool withPasses) {
    const int percent = percentDone();
    // Whole division gives the step: 14 % is step 2 and 15 % step 3, so a plain output gets its
    // next line there. The starting -1 lets the line at 0 % through.
    const bool newStep = percent / kPlainStepPercent > m_lastPlainStep;
    if (!m_text.redrawsProgress() && !newStep)
        return;
    m_lastPlainStep = percent / kPlainStepPercent;
    if (!withPasses) {
        m_text.progress(QStringLiteral("%1: %2 % at %3")
                            .arg(m_phase)
                            .arg(percent)
                            .arg(image::addressText(address)));
        return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::seconds>(kPassTime * (m_count - m_done));
    m_text.progress(QStringLiteral("%1: %2 % at %3, %4, about %5 left")
                        .arg(m_phase)
                        .arg(percent)
                        .arg(image::addressText(address), passesText(), durationText(left)));
}

void ReadProgress::adapterBehind(qint32 address) {
    if (!m_text.redrawsProgress() && m_lastBehind == address)
        return;
    m_lastBehind = address;
    m_text.progress(QStringLiteral("%1: %2 % at %3, no value in time: waiting for the adapter")
                        .arg(m_phase)
                        .arg(percentDone())
                        .arg(image::addressText(address)));
}

void ReadProgress::askedAgain() {
    ++m_repeated;
}

void ReadProgress::finish() {
    // passStarted counts an address only when the next one begins, so the last one is added here.
    m_done = m_count;
    m_text.progress(
        QStringLiteral("%1: 100 %, %2 addresses, %3").arg(m_phase).arg(m_count).arg(passesText()));
}

int ReadProgress::percentDone() const {
    // A run of no addresses counts as complete, which also keeps the division from a zero divisor.
    return m_count > 0 ? static_cast<int>(m_done * 100 / m_count) : 100;
}

QString ReadProgress::passesText() const {
    return m_repeated == 1 ? QStringLiteral("1 pass repeated")
                           : QStringLiteral("%1 passes repeated").arg(m_repeated);
}

} // namespace console
