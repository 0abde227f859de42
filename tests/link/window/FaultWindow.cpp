/*
 * Drives the real window against a simulated adapter and reads back what both ends saw.
 * startAdapter comes first, since it sets the host, the chunk log and the link that other steps
 * rely on; opening, then identifying, follow in that order. A failed ASSERT leaves only the helper
 * it stands in, so the calling test goes on unless it checks for the failure itself.
 */
#include "FaultWindow.h"

#include "QtSerialChannel.h"
#include "SimulatorWire.h"
#include "TestWaits.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace guitest {

bool opensNow(const QString& path) {
    QtSerialChannel probe;
    return probe.open(path);
}

void FaultWindow::startAdapter(sim::SimConfig config) {
    for (int i = 0; i < kTerminalsToTry && !host; ++i) {
        // A log of its own: a terminal set aside may still hear from its holder.
        const QString log = directory.filePath(QStringLiteral("chunks%1.log").arg(i));
        auto candidate = std::make_unique<sim::PtyHost>(config, log);
        QString error;
        ASSERT_TRUE(candidate->start(&error)) << error.toStdString();
        if (opensNow(candidate->slavePath())) {
            host = std::move(candidate);
            m_chunkLog = log;
        } else
            setAside.push_back(std::move(candidate));
    }
    ASSERT_TRUE(host) << "every pseudo-terminal tried is held by another program";
    // QFile::link does not replace an existing name, so a second call fails here unless vanish()
    // has removed the link.
    ASSERT_TRUE(QFile::link(host->slavePath(), linkPath()));
    window->setPortText(linkPath());
    window->show();
}

void FaultWindow::vanish() {
    host->vanish();
    ASSERT_TRUE(QFile::remove(linkPath()));
}

QByteArray FaultWindow::wire() const {
    return bytesInChunkLog(m_chunkLog);
}

QByteArray FaultWindow::wireOfAtLeast(qsizetype size) const {
    return bytesInChunkLogOfAtLeast(m_chunkLog, size, kFaultPatience);
}

QStringList FaultWindow::logLines() const {
    // An empty log gives a list of one empty line, not an empty list.
    return find<QPlainTextEdit>("Memo")->toPlainText().split(QLatin1Char('\n'));
}

int FaultWindow::addressesRead() const {
    // The distance from the first address is the count, so it is zero while readAddress still
    // stands there.
    return window->link().variables().readAddress - image::kFirstAddress;
}

void FaultWindow::openToAdapterReady() {
    click("btnOpen");
    ASSERT_TRUE(waitUntil([&] { return state() == LinkState::AdapterReady; }, kFaultPatience));
}

void FaultWindow::identifyAtTypedAddress(const QString& address) {
    auto* devices = find<QComboBox>("cbDevices");
    devices->lineEdit()->selectAll();
    QTest::keyClicks(devices->lineEdit(), address);
    ASSERT_TRUE(find("btnIs2955")->isEnabled());
    click("btnIs2955");
    ASSERT_TRUE(waitUntil([&] { return state() == LinkState::InstrumentReady; }, kFaultPatience));
}

void FaultWindow::searchAndIdentify() {
    click("btnSearchGPIB");
    ASSERT_TRUE(waitUntil([&] { return find("btnIs2955")->isEnabled(); }, kFaultPatience));
    click("btnIs2955");
    ASSERT_TRUE(waitUntil([&] { return state() == LinkState::InstrumentReady; }, kFaultPatience));
}

void FaultWindow::expectImageRead(int count) const {
    const image::EepromImage& read = window->link().document().values();
    for (int i = 0; i < image::kImageSize; ++i) {
        // Through quint8 a byte of 0xFF is expected as 255; a signed char would give -1.
        const qint32 expected =
            i < count ? static_cast<quint8>(host->image()[i]) : image::kMissingValue;
        ASSERT_EQ(read[static_cast<std::size_t>(i)], expected) << "index " << i;
    }
}

QuietStretch::QuietStretch(std::chrono::milliseconds length, std::function<void()> midwayClick)
    : m_length(length)
    , m_processorAtStart(processCpuTime()) {
    m_midway.setSingleShot(true);
    // The handler keeps this, so the object must stay where it was built.
    QObject::connect(&m_midway, &QTimer::timeout, [this, click = std::move(midwayClick)] {
        click();
        m_clickHandled = true;
    });
    // A stretch of 2000 ms clicks at 1000 ms.
    m_midway.start(length / 2);
}

bool QuietStretch::over() {
    if (std::chrono::steady_clock::now() - m_start < m_length)
        return false;
    // The initial -1 marks a time not yet taken: the first call past the end fixes the value, and
    // later calls leave it alone.
    if (m_processorTime.count() < 0)
        m_processorTime = processCpuTime() - m_processorAtStart;
    return true;
}

} // namespace guitest
