#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// The program's end of the pseudo-terminal, opened as a serial port is:
// read-write, not as a controlling terminal, raw.
class SlavePort {
public:
    // Bounds every wait of the tests; none of them is a timing check.
    static constexpr std::chrono::seconds kPatience{10};

    explicit SlavePort(const QString& path);
    ~SlavePort();
    SlavePort(const SlavePort&) = delete;
    SlavePort& operator=(const SlavePort&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close();
    bool write(const QByteArray& bytes);
    // Reads until `enough` holds for what has come, or kPatience passes.
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& enough);
    QByteArray readLines(int count);
    // Everything that arrives within `span`: for showing that nothing comes.
    QByteArray readFor(std::chrono::milliseconds span);
    // The poll() events of the port, as soon as there are any, or 0 after kPatience.
    short waitForEvents();

private:
    int m_fd = -1;
};
