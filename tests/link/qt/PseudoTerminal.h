#pragma once

#include <QByteArray>
#include <QString>

namespace guitest {

// A bare pseudo-terminal: the test holds the master side and plays the device
// by hand; the code under test opens the slave path.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    void send(const QByteArray& bytes);
    // Everything the other side has written so far, without waiting.
    QByteArray takeReceived();
    // The device disappears: the slave side hangs up.
    void closeMaster();

private:
    int m_master = -1;
    QString m_slavePath;
};

} // namespace guitest
