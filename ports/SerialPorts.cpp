/*
 * Lists the system's serial ports and builds the text each one is shown under.
 * EnumerateSerialPorts passes what the system reports to portDisplayText, which strips parentheses
 * from the manufacturer and the description before it adds the port name in a pair of its own, so
 * that the text can be turned back into a port name.
 */
#include "SerialPorts.h"

#include <QSerialPortInfo>

namespace ports {

namespace {

// Drops "(...)" parts and stray parentheses: Windows manufacturers read like
// "Arduino LLC (www.arduino.cc)", and a ")" before the port name would keep
// the Windows rule from finding the COM name in the shown text.
QString withoutParentheses(const QString& text) {
    QString kept;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Without the floor at 0, a stray ")" would take depth to -1 and drop the plain text
            // after it. "a) b (c (d)) e" gives "a b e".
            depth = qMax(0, depth - 1);
        } else if (depth == 0) {
            kept.append(c);
        }
    }
    return kept.simplified();
}

// Only a whole word counts: "FTDI" starts "FTDI cable" but not "FTDIX cable".
bool startsWithWord(const QString& text, const QString& word) {
    return text.startsWith(word, Qt::CaseInsensitive) &&
           (text.size() == word.size() || text.at(word.size()).isSpace());
}

} // namespace

void EnumerateSerialPorts(QList<PortEntry>& list) {
    list.clear();
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        const QString portName = info.portName();
        if (portName.isEmpty()) {
            continue;
        }
#ifdef Q_OS_WIN
        if (!isComPortName(portName)) {
            continue;
        }
#endif
        PortEntry entry{portDisplayText(info.manufacturer(), info.description(), portName),
                        portName};
        if (info.hasVendorIdentifier()) {
            entry.vendorId = info.vendorIdentifier();
        }
        if (info.hasProductIdentifier()) {
            entry.productId = info.productIdentifier();
        }
        entry.serialNumber = info.serialNumber();
        list.append(entry);
    }
}

QString portDisplayText(const QString& manufacturer, const QString& description,
                        const QString& portName) {
    const QString maker = withoutParentheses(manufacturer);
    const QString product = withoutParentheses(description);
    QString name;
    // A maker that the product already starts with is not repeated: "Arduino" and "Arduino Mega
    // 2560" give "Arduino Mega 2560". With both empty, name stays empty and the bare port name is
    // returned.
    if (maker.isEmpty() || startsWithWord(product, maker)) {
        name = product;
    } else if (product.isEmpty()) {
        name = maker;
    } else {
        name = maker + u' ' + product;
    }
    if (name.isEmpty()) {
        return portName;
    }
    return name + QStringLiteral(" (") + portName + u')';
}

bool isComPortName(const QString& portName) {
    return portName.startsWith(u"COM", Qt::CaseInsensitive);
}

} // namespace ports
