#include "ConsoleView.h"

#include <QRegularExpression>

namespace console {

namespace {

// The link's own words, in its log and its captions.
const QString kFirmwareCaption = QStringLiteral("Firmware Version: ");
const QString kAdapterConfigured = QStringLiteral("Send: eor / auto");
const QString kAddressSet = QStringLiteral("Set addr. GPIB to ");
const QString kCannotSearch = QStringLiteral("This adapter cannot search the GPIB bus.");
const QString kOpenFailed = QStringLiteral("Could not open ");

} // namespace

void ConsoleView::setFirmwareCaption(const QString& caption) {
    // Closing the port resets the caption, without a version after it.
    if (caption.startsWith(kFirmwareCaption))
        m_listener.firmwareAccepted(caption.mid(kFirmwareCaption.size()));
}

void ConsoleView::setDevicesList(const QStringList& addresses) {
    m_listener.devicesListed(addresses);
}

void ConsoleView::appendLog(const QString& entry) {
    // A block's echo: "@", its text, "#", its size.
    static const QRegularExpression kEcho(QStringLiteral("^@(.*)#\\d+$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // A read pass: "PE", the address in decimal, CR LF.
    static const QRegularExpression kPass(QStringLiteral("^PE(\\d+)\r\n$"));
    if (const QRegularExpressionMatch echo = kEcho.match(entry); echo.hasMatch())
        m_listener.blockReceived(echo.captured(1));
    else if (const QRegularExpressionMatch pass = kPass.match(entry); pass.hasMatch())
        m_listener.passStarted(pass.captured(1).toInt());
    else if (entry.startsWith(kAdapterConfigured))
        m_listener.adapterAnswered();
    else if (entry.startsWith(kAddressSet))
        m_listener.deviceAddressed(entry.mid(kAddressSet.size()).toInt());
    else if (entry.startsWith(kCannotSearch))
        m_listener.searchUnavailable();
    else if (entry.startsWith(kOpenFailed))
        m_listener.portOpenFailed(entry);
}

void ConsoleView::errorBox(const QString& text) {
    m_listener.failed(text);
}

} // namespace console
