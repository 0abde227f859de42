#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace sim {

// A text file with one line per chunk received from the program:
//   <milliseconds with three decimals> <the chunk's bytes, escaped>
// e.g. "1234.567 PE61440\r\n". Printable ASCII stands as it is, a backslash is
// doubled, CR, LF and tab are \r, \n and \t, any other byte is \xNN. Lines are
// flushed as they are written, so a reader can follow the file live.
class ChunkLog {
public:
    bool open(const QString& path, QString* error = nullptr);
    void close() { m_file.close(); }
    bool isOpen() const { return m_file.isOpen(); }
    void append(qint64 microseconds, const QByteArray& chunk);

    static QByteArray escape(const QByteArray& bytes);
    static QByteArray line(qint64 microseconds, const QByteArray& chunk);

private:
    QFile m_file;
};

} // namespace sim
