#pragma once

#include "ModalBoxWatcher.h"
#include "PtyHost.h"
#include "TMain.h"
#include "WindowTestSupport.h"

#include <QByteArray>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace guitest {

// Bounds for steps that take milliseconds; a step still not done then failed.
constexpr std::chrono::seconds kFaultPatience{5};

// Whether the port opens now: another program on this machine may still
// hold a lock for a pseudo-terminal number that has since been freed and
// given out again.
bool opensNow(const QString& path);

// How many pseudo-terminals a test tries before it gives up on finding a
// free one; those found held are kept, so their numbers are not given out again.
constexpr int kTerminalsToTry = 8;

// The real window against the simulated adapter on a pseudo-terminal, which
// the window reaches through a link of the test's own. Once the adapter has
// vanished the link goes too, so a later Open can never reach whatever device
// takes over the freed pseudo-terminal's number. Every box is answered.
class FaultWindow : public ::testing::Test {
protected:
    void startAdapter(sim::SimConfig config = {});
    // The adapter disappears: the simulator drops its side, and the link goes.
    void vanish();
    QString linkPath() const { return directory.filePath(QStringLiteral("ttyAR488")); }
    // Every byte the adapter has received so far.
    QByteArray wire() const;
    // Waits until the adapter has received at least `size` bytes.
    QByteArray wireOfAtLeast(qsizetype size) const;

    template <typename Control = QPushButton> Control* find(const char* name) const {
        return control<Control>(*window, name);
    }
    void click(const char* name) { find(name)->click(); }
    LinkState state() const { return window->link().variables().linkState; }
    QStringList logLines() const;
    int addressesRead() const;

    void openToAdapterReady();
    // Types the address into "GPIB Devices" in place of what it holds, and
    // identifies the instrument there.
    void identifyAtTypedAddress(const QString& address);
    void searchAndIdentify();
    // The entries before `count` hold the instrument's bytes, the rest the
    // mark of a missing value.
    void expectImageRead(int count) const;

    QTemporaryDir directory;
    FakePorts ports;
    std::unique_ptr<sim::PtyHost> host;
    std::vector<std::unique_ptr<sim::PtyHost>> setAside;
    std::unique_ptr<TMain> window = std::make_unique<guitest::TestWindow>(ports.enumerator());
    ModalBoxWatcher boxes;

private:
    QString m_chunkLog;
};

// A stretch of real time during which the test looks for a spinning
// processor, with a click half-way that only a running event loop delivers.
class QuietStretch {
public:
    QuietStretch(std::chrono::milliseconds length, std::function<void()> midwayClick);

    // True once the stretch has passed; takes the processor time then.
    bool over();
    std::chrono::milliseconds length() const { return m_length; }
    std::chrono::milliseconds processorTime() const { return m_processorTime; }
    bool clickHandled() const { return m_clickHandled; }

private:
    std::chrono::milliseconds m_length;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::milliseconds m_processorAtStart;
    std::chrono::milliseconds m_processorTime{-1};
    bool m_clickHandled = false;
    QTimer m_midway;
};

} // namespace guitest
