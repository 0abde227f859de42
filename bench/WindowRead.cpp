/*
 * Drives the real window through a read as a user would, by clicking its buttons, and fills a row
 * with what the read took. Steps before the read are followed by running the event loop until the
 * window or link shows the expected state. The read itself is timed from the click to the showing
 * of its end message. The simulator's chunk log then supplies the rhythm of the passes. The steps
 * build on each other, so one that does not reach its state is reported through fail() at that
 * point.
 */
#include "WindowRead.h"

#include "BoxCatcher.h"
#include "Failure.h"
#include "InstrumentLink.h"
#include "PacedPass.h"
#include "LinkSession.h"
#include "MachineUsage.h"
#include "PortName.h"
#include "QtLinkPlatform.h"
#include "SimConfig.h"
#include "SimImage.h"
#include "TMain.h"
#include "WaitPumping.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The pauses whose overshoot is measured: those the link makes.
constexpr std::chrono::milliseconds kPacedWaits[] = {
    InstrumentLink::kOpenSettle, InstrumentLink::kCommandSpacing, PacedPass::kReadCommandPause,
    PacedPass::kReadReplyPause};

// Bounds for the steps; a step that needs longer has failed. The handshake
// may wait for a bootloader; the read is 2048 passes of a little over 250 ms.
constexpr std::chrono::seconds kStepLimit{15};
// 2048 passes of 250 ms take 512 s, about eight and a half minutes, which leaves room for a slower
// read.
constexpr std::chrono::minutes kReadLimit{15};
// How often a step's end is looked for; the read itself is not polled.
constexpr std::chrono::milliseconds kStepLook{10};

// Compared as a whole with the text of the box, so it has to match the window's message letter for
// letter.
const QString kEndMessage = QStringLiteral("EEPROM readed...");

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `done` holds or `limit` has passed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Asked before a loop is started, so a condition that already holds costs no wait.
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(kStepLook);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the receiver, so a limit still running when this function returns is dropped
    // together with it.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    // The loop ends in the same way for success and for the limit; asking once more tells which it
    // was, and counts a condition met at the last moment.
    return done();
}

// Finds a control by its object name and type; a control that was renamed or changed its class is
// reported here, before a null pointer could be used.
template <typename Control> Control* control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("the window has no control %1").arg(QLatin1String(name)));
    return found;
}

// click() on a disabled button does nothing, which would show up later as a step that ran out of
// time. Checking first names the button instead.
void clickEnabled(QPushButton* button) {
    if (!button->isEnabled())
        fail(QStringLiteral("%1 is disabled when it should be clicked").arg(button->objectName()));
    button->click();
}

// The window over a session that pauses on `runtime`, shown; no port list,
// the device is typed in.
struct ShownWindow {
    explicit ShownWindow(Runtime& runtime)
        : platform(&runtime) {
        window.show();
        // windowHandle() is null until the window has a native one, so it is tested before
        // isExposed().
        if (!waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                       kStepLimit))
            fail(QStringLiteral("the window was never shown"));
    }

    // The order of these members matters: the session is built on the platform and the window on
    // the session, and they are destroyed in reverse, window first.
    QtLinkPlatform platform;
    LinkSession session{platform, ports::initialPortName()};
    TMain window{session, [](QList<ports::PortEntry>&) {}};
};

// The paced wait with nothing else to do.
QList<WaitOvershoot> measurePacedWaits(Runtime& runtime, int waitsEach) {
    QList<WaitOvershoot> results;
    for (const std::chrono::milliseconds pause : kPacedWaits) {
        WaitOvershoot result{pause, {}};
        for (int i = 0; i < waitsEach; ++i) {
            const Clock::time_point start = Clock::now();
            WaitPumping(runtime, static_cast<qint32>(pause.count()));
            // The asked pause is taken off: a wait of 50 ms that lasted 53.2 ms is kept as 3.2.
            // One that ended early gives a negative figure.
            result.overshootMs.append(millisecondsBetween(start, Clock::now()) -
                                      static_cast<double>(pause.count()));
        }
        results.append(result);
    }
    return results;
}

// Open, search and identify, by clicking the window's buttons.
void bringToInstrumentReady(TMain& window, const BoxCatcher& boxes, const QString& device) {
    // Looked up before the first click, so a missing control is reported while the port is still
    // closed.
    auto* btnOpen = control<QPushButton>(window, "btnOpen");
    auto* btnSearchGPIB = control<QPushButton>(window, "btnSearchGPIB");
    auto* btnIs2955 = control<QPushButton>(window, "btnIs2955");
    auto* btnRead = control<QPushButton>(window, "btnRead");
    const auto state = [&window] { return window.link().variables().linkState; };

    window.setPortText(device);
    clickEnabled(btnOpen);
    if (!waitUntil([&] { return state() == LinkState::AdapterReady; }, kStepLimit))
        fail(QStringLiteral("the adapter handshake did not end on %1").arg(device), &boxes);
    clickEnabled(btnSearchGPIB);
    // The next step's button serves as the sign that the search has found a device.
    if (!waitUntil([&] { return btnIs2955->isEnabled(); }, kStepLimit))
        fail(QStringLiteral("the search found no device"), &boxes);
    clickEnabled(btnIs2955);
    // Both are awaited because clickRead() goes on to click this button and reports it if it is
    // disabled.
    if (!waitUntil([&] { return state() == LinkState::InstrumentReady && btnRead->isEnabled(); },
                   kStepLimit))
        fail(QStringLiteral("the identification did not end"), &boxes);
    // clickRead() expects exactly one box in the list, so an earlier one would spoil its check.
    if (!boxes.boxes().isEmpty())
        fail(QStringLiteral("a box was shown before the read"), &boxes);
}

// Clicks Read from the event loop, as a person does (the handler runs the
// whole read before it returns), and measures until the end message shows.
ReadUsage clickRead(TMain& window, const BoxCatcher& boxes) {
    auto* btnRead = control<QPushButton>(window, "btnRead");
    Clock::time_point clicked;
    ProcessUsage usageAtClick;
    MachineUsage machineAtClick;
    QEventLoop readLoop;
    QTimer::singleShot(0, &readLoop, [&] {
        // The clock is read last, so taking the two usage snapshots does not count in the read
        // time.
        machineAtClick = MachineUsage::now();
        usageAtClick = ProcessUsage::now();
        clicked = Clock::now();
        clickEnabled(btnRead);
        readLoop.quit();
    });
    QTimer::singleShot(kReadLimit, &readLoop, &QEventLoop::quit);
    readLoop.exec();
    // Both differences run to the return of the click handler. They have to cover the same span,
    // since one is subtracted from the other below.
    const MachineUsage machine = MachineUsage::now() - machineAtClick;
    const ProcessUsage ownUsage = ProcessUsage::now() - usageAtClick;

    // The size is tested first, so front() is not reached on an empty list.
    if (boxes.boxes().size() != 1 || boxes.boxes().front().text != kEndMessage)
        fail(QStringLiteral("the read did not end with one \"%1\"").arg(kEndMessage), &boxes);
    const BoxCatcher::Seen& end = boxes.boxes().front();
    ReadUsage usage;
    usage.readMs = millisecondsBetween(clicked, end.shownAt);
    // Ends when the box was shown, like the read time, and so leaves out what the process did
    // after that. `ownUsage` covers the longer span and serves only for the share of the others.
    usage.process = end.usageAtShow - usageAtClick;
    // Without any machine time counted the shares stay 0 rather than being divided by zero.
    if (machine.totalSeconds > 0) {
        // With 100 s in total, 12 s busy and 4 s of them our own, the others' share is 0.08.
        usage.othersBusyShare =
            (machine.busySeconds - ownUsage.cpuSeconds()) / machine.totalSeconds;
        usage.stolenShare = machine.stolenSeconds / machine.totalSeconds;
    }
    return usage;
}

// The expected bytes are generated here from the default seed, not asked of the simulator, so the
// count means something only while the simulator serves that same image.
int bytesRight(const TMain& window) {
    const QByteArray expected = sim::generateImage(sim::kDefaultSeed);
    const image::EepromImage& read = window.link().document().values();
    int right = 0;
    for (int i = 0; i < image::kImageSize; ++i)
        right += read[static_cast<std::size_t>(i)] ==
                 static_cast<qint32>(static_cast<quint8>(expected[i]));
    return right;
}

} // namespace

ReadRow windowReadRow(Runtime& runtime, const SimulatorSide& simulator, int waitsEach) {
    ShownWindow shown(runtime);
    TMain* window = &shown.window;
    BoxCatcher boxes(window);
    ReadRow row;
    setWaitOvershoots(row, measurePacedWaits(runtime, waitsEach));

    bringToInstrumentReady(*window, boxes, simulator.device);
    // What the simulator logged before belongs to earlier steps and reads.
    const qint64 logStart = QFileInfo(simulator.chunkLog).size();
    // Done between the identification and the click, so that the two peaks enclose the read and
    // not the steps before it.
    resetPeakResident();
    const qint64 peakBefore = peakResidentBytes();
    const ReadUsage usage = clickRead(*window, boxes);
    if (window->link().variables().linkState != LinkState::Idle ||
        !control<QPushButton>(*window, "btnSaveBin")->isEnabled())
        fail(QStringLiteral("the window is not ready to save after the read"), &boxes);
    // Taken before the chunk log is parsed, whose memory would otherwise count as the read's.
    const qint64 peakAfter = peakResidentBytes();

    QString logError;
    const ReadLoopTimes loop =
        readLoopTimes(readLoopCommandsFromChunkLog(simulator.chunkLog, logStart, &logError));
    // Each byte takes at least one "PE", and a repeated one only raises the count, so fewer passes
    // than bytes is the failure. A log that cannot be read gives 0 passes and ends up here with
    // its error text.
    if (loop.passes < image::kImageSize)
        fail(QStringLiteral("the chunk log holds %1 \"PE\" commands of this read, not %2 or "
                            "more. %3")
                 .arg(loop.passes)
                 .arg(image::kImageSize)
                 .arg(logError));

    setReadTime(row, usage.readMs);
    setPassesAndBytes(row, loop.passes, bytesRight(*window));
    setLoopTimes(row, loop);
    setUsage(row, usage);
    setPeakMemory(row, peakBefore, peakAfter,
                  control<QPlainTextEdit>(*window, "Memo")->blockCount());
    return row;
}

ReadRow pacedWaitRow(Runtime& runtime, int waitsEach) {
    // Not used again by name, but it keeps the window shown while the waits are timed, as in
    // windowReadRow().
    const ShownWindow shown(runtime);
    ReadRow row;
    setWaitOvershoots(row, measurePacedWaits(runtime, waitsEach));
    return row;
}

} // namespace bench
