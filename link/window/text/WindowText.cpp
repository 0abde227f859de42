/*
 * Turns the link's events into the English text the user reads. Each handler formats its arguments
 * and passes them to m_surface, as a log entry, a modal box or a list of addresses; some do
 * nothing because another control already shows the event. Nothing is sent to the adapter from
 * here, even where an entry begins with "Send:". Bytes received are read as Latin-1, which gives
 * each byte one character and cannot fail.
 */
#include "WindowText.h"

#include "AdapterReplies.h"
#include "AddressText.h"
#include "BlockText.h"

void WindowText::portOpened(const PortChoice& port) {
    // A text that names no port is not repeated: the port opened is another.
    m_surface.appendLog(QStringLiteral("Connected to ") +
                        (port.devicePath ? port.shownText : QString()));
}

void WindowText::portClosed() {
    // The log covers one connection, so the next one starts with an empty pane.
    m_surface.clearLog();
}

void WindowText::blockReceived(const QByteArray& block) {
    const QByteArray text = BlockText(block.constData(), static_cast<quint32>(block.size()));
    // The number after "#" counts the bytes received, line ends included, while the text has lost
    // them: "27\r\n" is logged as "@27#4".
    m_surface.appendLog(QLatin1Char('@') + QString::fromLatin1(text) + QLatin1Char('#') +
                        QString::number(block.size()));
}

void WindowText::adapterFound(const QByteArray& answer, qint32 gpibAddress,
                              const AdapterDialect& dialect) {
    // A Prologix is reported in full here; what follows is for an AR488 only.
    if (dialect.kind() == AdapterDialect::Kind::Prologix) {
        m_surface.appendLog(QStringLiteral("A Prologix controller: ") +
                            QString::fromLatin1(answer));
        m_surface.appendLog(QStringLiteral("Send: savecfg 0 / mode 1 / auto 0 / eos 0"));
        return;
    }
    // The version is quoted only when it does not name the adapter by itself, as the user could
    // not tell otherwise what answered.
    if (!adapter::namesAdapter(dialect.versionAnswer()))
        m_surface.appendLog(QStringLiteral("An AR488 that answers its version as \"%1\"")
                                .arg(QString::fromLatin1(dialect.versionAnswer())));
    // The address follows "auto" without a space: address 7 gives "Send: eor / auto7".
    m_surface.appendLog(QStringLiteral("Send: eor / auto") + QString::number(gpibAddress));
}

void WindowText::searchStarted() {
    m_surface.appendLog(QStringLiteral("Searching GPIB devices..."));
}

void WindowText::listingListeners() {
    m_surface.appendLog(QStringLiteral("Listing GPIB listeners..."));
}

void WindowText::searchUnavailable() {
    m_surface.appendLog(QStringLiteral(
        "This adapter cannot search the GPIB bus. Type the instrument's GPIB address "
        "(1 to 30) into GPIB Devices and click Marconi 2955 ?"));
}

void WindowText::listenersFound(const QList<qint32>& addresses) {
    // One listener needs no choice: it is simply shown as the address.
    if (addresses.size() < 2)
        return;
    // The addresses are offered in the order received. The surface replaces its list with them but
    // keeps the address shown.
    QStringList texts;
    for (qint32 address : addresses)
        texts.append(QString::number(address));
    m_surface.setDevicesList(texts);
}

void WindowText::deviceAddressed(qint32 address) {
    m_surface.appendLog(QStringLiteral("Set addr. GPIB to ") + QString::number(address));
}

void WindowText::identificationStarted() {
    m_surface.appendLog(QStringLiteral("Ver.Firm.?"));
}

void WindowText::versionReplied(const QByteArray& reply) {
    // Line breaks within the reply are not removed here, unlike in blockReceived(); the log shows
    // them as new lines.
    m_surface.appendLog(QStringLiteral("Firmware ver.: ") + QString::fromLatin1(reply));
}

void WindowText::firmwareAccepted(const QByteArray&) {
    // The firmware caption shows it.
}

void WindowText::passStarted(qint32 address) {
    // The command as sent, its line end included: the pane shows an empty line after it.
    m_surface.appendLog(QStringLiteral("PE%1\r\n").arg(address));
}

void WindowText::valueStored(qint32, qint32) {
    // The echo of the block and the progress bar show it.
}

void WindowText::adapterCatchingUp(qint32 address) {
    m_surface.appendLog(
        QStringLiteral("No value for PE%1 in time: waiting for the adapter before asking again")
            .arg(address));
}

void WindowText::valuesNotBytes(const QList<qint32>& addresses) {
    QStringList texts;
    for (qint32 address : addresses)
        texts.append(image::addressText(address));
    // The first argument is the count, the second the joined addresses. As an example of what the
    // entry warns about, the value 300 does not fit a byte, and its low byte is 44.
    m_surface.appendLog(
        QStringLiteral("%1 of the values are no bytes (0 to 255), at %2: Save CSV keeps "
                       "them whole, Save BIN and Save HEX their low bytes.")
            .arg(addresses.size())
            .arg(texts.join(QStringLiteral(", "))));
}

void WindowText::quickPassStarted(QuickPass pass, qsizetype addresses) {
    // Each case logs one entry and returns. There is no default, so a pass added to the
    // enumeration logs nothing until it gets a case.
    switch (pass) {
    case QuickPass::Reading:
        m_surface.appendLog(QStringLiteral("Quick read: all %1 addresses").arg(addresses));
        return;
    case QuickPass::CheckingReplies:
        m_surface.appendLog(
            QStringLiteral("Quick read: checking that the replies keep to the addresses asked"));
        return;
    case QuickPass::Verifying:
        m_surface.appendLog(
            QStringLiteral("Quick read: all %1 addresses again, in another order").arg(addresses));
        return;
    case QuickPass::ReadingAgain:
        // Both places are filled in one call, with the wording matched to the number: 1 gives "1
        // address not proven yet, asking it again", 3 gives "3 addresses not proven yet, asking
        // them again".
        m_surface.appendLog(
            QStringLiteral("Quick read: %1 not proven yet, asking %2 again")
                .arg(addresses == 1 ? QStringLiteral("1 address")
                                    : QStringLiteral("%1 addresses").arg(addresses),
                     addresses == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        return;
    }
}

void WindowText::askedAgain(qint32 address) {
    m_surface.appendLog(QStringLiteral("Asking %1 again").arg(image::addressText(address)));
}

void WindowText::proofReported(const ProofReport& report) {
    // The full stop is added here, so the report's text should come without one.
    m_surface.appendLog(QStringLiteral("Quick read: ") + report.text() + QLatin1Char('.'));
}

void WindowText::readComplete(bool verified) {
    // Shown as a box rather than a log entry. In TMain it blocks until dismissed, and is skipped
    // when a close has been requested.
    m_surface.informationMessage(verified ? QStringLiteral("EEPROM readed... Verified: every "
                                                           "address gave the same value twice.")
                                          : QStringLiteral("EEPROM readed..."));
}

void WindowText::failed(const LinkFailure& failure) {
    // The adapter's time-out closes the port: what the log held is over.
    if (failure.kind == LinkFailure::Kind::NoAdapter)
        m_surface.clearLog();
    // The box's text is fixed; the log says which port and why, and what to
    // do about a device that is not there.
    if (!failure.reason.isEmpty())
        m_surface.appendLog(QStringLiteral("Could not open ") + failure.device +
                            QStringLiteral(": ") + failure.reason +
                            (failure.deviceMissing
                                 ? QStringLiteral(". Check that the adapter is plugged in, then "
                                                  "pick its port again (\u21BB).")
                                 : QString()));
    // Comes last because the box is modal: the reason is then already in the log while the user
    // reads the box. A failure without a reason shows the box alone.
    m_surface.errorBox(failure.text);
}
