#include "ReplyTiming.h"

#include <algorithm>

namespace {
// The gains of the smoothing: an eighth of each new time, a quarter of each
// new deviation, as TCP takes them.
constexpr int kMeanShare = 8;
constexpr int kSpreadShare = 4;
constexpr int kSpreads = 4;
// Doubling beyond this changes nothing: the ceiling is reached long before.
constexpr int kMostDoublings = 10;
} // namespace

void ReplyTiming::replied(std::chrono::nanoseconds time) {
    time = std::max(time, std::chrono::nanoseconds{});
    if (!m_measured) {
        m_smoothed = time;
        m_spread = time / 2;
        m_measured = true;
    } else {
        const std::chrono::nanoseconds deviation =
            m_smoothed > time ? m_smoothed - time : time - m_smoothed;
        m_spread += (deviation - m_spread) / kSpreadShare;
        m_smoothed += (time - m_smoothed) / kMeanShare;
    }
    m_backOff = 0;
}

void ReplyTiming::gaveUp() {
    m_backOff = std::min(m_backOff + 1, kMostDoublings);
}

std::chrono::nanoseconds ReplyTiming::bound() const {
    const std::chrono::nanoseconds most = kMost;
    std::chrono::nanoseconds bound =
        m_measured ? std::max<std::chrono::nanoseconds>(m_floor, m_smoothed + kSpreads * m_spread)
                   : most;
    for (int i = 0; i < m_backOff && bound < most; ++i)
        bound *= 2;
    return std::min(bound, most);
}
