#pragma once

#include "ReplyFramer.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

// The adapter's side of the line as the link hears it: the replies its blocks
// complete, and when the last block came, to tell a line that has gone quiet.
class ReplyLine {
public:
    // The replies `block`, come at `now`, completes.
    QList<QByteArray> take(const QByteArray& block, std::chrono::nanoseconds now) {
        m_lastBlock = now;
        return m_framer.take(block);
    }
    bool lineUnderWay() const { return m_framer.lineUnderWay(); }
    // The line under way, taken as ended once nothing more has come for
    // longer than `quiet`; nothing while it may still go on, and for noise.
    std::optional<QByteArray> quietLine(std::chrono::nanoseconds now,
                                        std::chrono::milliseconds quiet) {
        if (!m_framer.lineUnderWay() || now - m_lastBlock <= quiet)
            return std::nullopt;
        return m_framer.endLine();
    }
    void forget() { m_framer.clear(); }

private:
    ReplyFramer m_framer;
    std::chrono::nanoseconds m_lastBlock{};
};
