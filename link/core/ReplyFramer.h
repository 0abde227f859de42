#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Cuts what the adapter sends into replies, one reply a line. Bytes go in as
// they come, cut wherever the serial poll cut them; a reply comes out once its
// line end (CR, LF, or CR LF and LF CR as one) has come, or when the caller has decided
// that a line without one has ended. A NUL ends a reply's text and NULs may
// pad it; a line with other text after a NUL, or longer than kMaxLineLength,
// is noise and gives no reply. Knows no clock: when a line has gone quiet is
// for the caller to say.
class ReplyFramer {
public:
    // Longer than any line the adapter sends: its version, a list of all 30
    // addresses with secondary addresses, a value.
    static constexpr qsizetype kMaxLineLength = 256;

    // The replies the bytes complete, in order; an empty line is an empty reply.
    QList<QByteArray> take(const QByteArray& bytes);
    // A line has begun and its end has not come yet (noise included).
    bool lineUnderWay() const { return m_underWay; }
    // The line under way taken as ended: its reply, unless it is noise.
    std::optional<QByteArray> endLine();
    // Forgets the line under way. The other half of a CR LF or LF CR pair
    // that ended the last line still belongs to that line end.
    void clear();

private:
    std::optional<QByteArray> finishLine();

    QByteArray m_line;
    bool m_underWay = false;
    bool m_noise = false;
    // The CR or LF that ended the last line, while its pair may still come.
    char m_lineEndBegun = 0;
};
