#pragma once

#include "LinkSession.h"
#include "PortName.h"
#include "QtLinkPlatform.h"
#include "TMain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace guitest {

// The serial ports a window lists, set by the test; each fill reads them anew.
class FakePorts {
public:
    void set(const QStringList& displayTexts) {
        m_entries.clear();
        for (const QString& text : displayTexts)
            m_entries.append({text, text});
    }
    void setEntries(const QList<ports::PortEntry>& entries) { m_entries = entries; }
    TMain::PortEnumerator enumerator() {
        return [this](QList<ports::PortEntry>& list) { list = m_entries; };
    }

private:
    QList<ports::PortEntry> m_entries;
};

// The session a window is handed, on the program's Qt platform.
class OwnSession {
protected:
    QtLinkPlatform m_ownPlatform;
    LinkSession m_ownSession{m_ownPlatform, ports::initialPortName()};
};

// The window as the program makes it, over a session of its own that it
// outlives by nothing.
class TestWindow : private OwnSession, public TMain {
public:
    explicit TestWindow(TMain::PortEnumerator enumeratePorts)
        : TMain(m_ownSession, std::move(enumeratePorts)) {}
};

template <typename Control> Control* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no control named " << name;
    return found;
}

} // namespace guitest
