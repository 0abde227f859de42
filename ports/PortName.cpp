#include "PortName.h"

namespace ports {

namespace {

// The Win32 device namespace, so that COM10 and above open as well.
const QString kWindowsDevicePrefix = QStringLiteral("\\\\.\\");
const QString kUnixDeviceFolder = QStringLiteral("/dev/");

bool isDeviceName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") {
        return false;
    }
    for (const QChar c : name) {
        if (c == u'/' || c == u'(' || c == u')' || c.isSpace() || !c.isPrint()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QString> windowsPortName(const QString& text) {
    const qsizetype com = text.indexOf(u"COM", 0, Qt::CaseSensitive);
    if (com < 0) {
        return std::nullopt;
    }
    const qsizetype close = text.indexOf(u')');
    // Counted from the first "COM"; a ")" before it, or none, gives a
    // negative length.
    const qsizetype length = close < 0 ? -(com + 1) : close - com;
    if (length == 4 || length == 5) {
        return kWindowsDevicePrefix + text.mid(com, length);
    }
    return kWindowsDevicePrefix;
}

std::optional<QString> linuxPortName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'/')) {
        // A NUL would cut the path short at the system call and open another file.
        if (trimmed.contains(QChar(u'\0'))) {
            return std::nullopt;
        }
        return trimmed;
    }
    QString name = trimmed;
    if (trimmed.endsWith(u')')) {
        const qsizetype open = trimmed.lastIndexOf(u'(');
        if (open < 0) {
            return std::nullopt;
        }
        name = trimmed.mid(open + 1, trimmed.size() - open - 2);
    }
    if (!isDeviceName(name)) {
        return std::nullopt;
    }
    return kUnixDeviceFolder + name;
}

std::optional<QString> portNameFromText(const QString& text) {
#ifdef Q_OS_WIN
    return windowsPortName(text);
#else
    return linuxPortName(text);
#endif
}

QString initialPortName() {
#ifdef Q_OS_WIN
    return kWindowsDevicePrefix + QStringLiteral("COM2");
#else
    return kUnixDeviceFolder + QStringLiteral("ttyS1");
#endif
}

} // namespace ports
