// Both faces over one session: the link's events of a scripted session are
// played to the window's words and to the console, and each shows them its
// own way. Nobody reads anybody's text, so a reworded log line cannot change
// what the command line does.
#include "ConsoleText.h"
#include "EventTape.h"
#include "LinkRig.h"
#include "ReadSequencer.h"
#include "RecordingStreams.h"
#include "WindowText.h"

#include <gtest/gtest.h>

namespace {

using console::ExitCode;

// The window's log and boxes, as its surface gets them.
class RecordingSurface : public WindowSurface {
public:
    void appendLog(const QString& entry) override { log.append(entry); }
    void clearLog() override { log.clear(); }
    void errorBox(const QString& text) override { boxes.append(text); }
    void informationMessage(const QString& text) override { boxes.append(text); }
    void setDevicesList(const QStringList& addresses) override { devices = addresses; }

    QStringList log;
    QStringList boxes;
    QStringList devices;
};

// The console as a read command runs it, hearing the events without clicking:
// what it prints, and the exit status it ends with.
class ConsoleFace : private console::SequencerHost {
public:
    // The sequencer gets this object as its host, so its finish() call lands in m_exitCode, and
    // m_text as the place for its words. The read options are defaults, and the image handler
    // answers Success without writing anything.
    explicit ConsoleFace(InstrumentLink& link)
        : m_sequencer(link, *this, m_text, {},
                      [](const image::EepromImage&) { return ExitCode::Success; }) {}

    // The sequencer is itself the receiver of link events, so a tape can be played straight into
    // it with no session in between.
    LinkEvents& events() { return m_sequencer; }
    QStringList notes() const { return m_streams.errLines(); }
    // Here handlerReturned() is called by hand, because a played tape has no session around it to
    // do so. The result stays empty until finish() has been called, which tells a command still
    // under way from one that has ended.
    std::optional<ExitCode> exitCode() {
        m_sequencer.handlerReturned();
        return m_exitCode;
    }

private:
    // Work the sequencer wants done later is dropped, so the console here only listens and never
    // acts back on the link through its host.
    void post(std::function<void()>) override {}
    void finish(ExitCode code) override { m_exitCode = code; }

    // Declaration order matters: m_text is built on m_streams, and the sequencer takes m_text in
    // the constructor, so both must stay above it.
    consoletest::RecordingStreams m_streams;
    console::ConsoleText m_text{m_streams};
    console::ReadSequencer m_sequencer;
    std::optional<ExitCode> m_exitCode;
};

// The surface stands before the window words that hold on to it. Both faces are made fresh for
// each test, so their logs, boxes and notes hold nothing but what the tape played.
struct Faces {
    explicit Faces(LinkRig& rig)
        : console(rig.link) {}
    RecordingSurface surface;
    WindowText window{surface};
    ConsoleFace console;
};

// The session runs once, against the simulated adapter, and is recorded. The same tape then goes
// to both faces, so a difference between them can only come from how each words the events.
TEST(ViewContract, aSessionToTheReadShowsEachStepInTheWindowAndOnTheConsole) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    config.secondRead = sim::SecondRead::Once;
    config.otherListeners = {12};
    LinkRig rig(config);
    consoletest::EventTape tape(rig.view.events());
    // The tape is attached as the receiver of events before the port is opened; attached later, it
    // would lack the connection and search lines expected below.
    rig.session.attachView(rig.view, tape);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    // Two passes of the read, then the window closes.
    rig.scheduler.after(400, [&] { rig.link.requestClose(); });
    // The click runs the read on simulated time and returns once it is over, which is why the
    // close had to be scheduled before it.
    rig.click(LinkButton::Read);

    Faces faces(rig);
    tape.playTo(faces.window);
    tape.playTo(faces.console.events());

    const QStringList& log = faces.surface.log;
    // Each line is only looked for, in no particular order and with others allowed around it, so
    // this list is a sample of the log and not the whole of it.
    for (const char* line :
         {"Connected to Arduino Mega 2560 (ttyACM0)", "Send: eor / auto0",
          "Searching GPIB devices...", "Listing GPIB listeners...", "Set addr. GPIB to 6",
          "Ver.Firm.?", "Firmware ver.: 213", "PE61440\r\n", "PE61441\r\n"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    // The window gets the search result as a list to choose from, while the console has to say in
    // a note which address it took: with 6 and 12 found, it uses 6.
    EXPECT_EQ(faces.surface.devices, (QStringList{"6", "12"}));
    EXPECT_TRUE(faces.surface.boxes.isEmpty());

    const QStringList notes = faces.console.notes();
    for (const char* note :
         {"Adapter: AR488 GPIB controller, ver. 0.53.04, 13/04/2025",
          "GPIB devices found: 6, 12; the first is used (--address N picks another).",
          "GPIB address: 6", "Firmware version: 213"})
        EXPECT_TRUE(notes.contains(QString::fromLatin1(note))) << note;
    // The close cut the read short with neither a failure nor a whole image, so nothing on the
    // tape ended the command and there is no exit status yet.
    EXPECT_FALSE(faces.console.exitCode());
}

// One failing session and what each face makes of it. `session` drives the rig up to the failure;
// the remaining fields are complete expectations, not samples.
struct FailureCase {
    const char* name;
    std::function<void(LinkRig&)> session;
    QStringList windowLog;
    QString box;
    ExitCode exitCode;
    QStringList consoleNotes;
};

class FailureContract : public ::testing::TestWithParam<FailureCase> {};

// Unlike the test above, the lists are compared whole, so an additional log line, a second box or
// an extra console note fails the case.
TEST_P(FailureContract, showsTheBoxInTheWindowAndEndsTheCommandWithItsStatus) {
    const FailureCase& c = GetParam();
    sim::SimConfig config;
    // Silence matters only to the case that gets its port open; the other fails before an adapter
    // could answer.
    config.silent = true;
    LinkRig rig(config, 0, QStringLiteral("/dev/ttySIM0"));
    consoletest::EventTape tape(rig.view.events());
    rig.session.attachView(rig.view, tape);
    c.session(rig);

    Faces faces(rig);
    tape.playTo(faces.window);
    tape.playTo(faces.console.events());

    EXPECT_EQ(faces.surface.log, c.windowLog);
    EXPECT_EQ(faces.surface.boxes, QStringList{c.box});
    // The status is asked for before the notes because exitCode() also runs the sequencer's
    // handlerReturned(); anything written there is then included in the notes compared next.
    EXPECT_EQ(faces.console.exitCode(), c.exitCode);
    EXPECT_EQ(faces.console.notes(), c.consoleNotes);
}

// The box holds both sentences in one text with a line break. The console prints the same text as
// two notes, which is why consoleNotes lists them separately.
const QString kNoSerialPort =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");
const QString kNoAdapter =
    QStringLiteral("Could not connect with AR488.\r\nPlease, check it and try again.");

// In the first case the hint differs by face: the window tells the user to pick the port again,
// the console to check --port. The second case logs nothing in the window, so its expected log is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureContract,
    ::testing::Values(
        FailureCase{"portNotOpened",
                    [](LinkRig& rig) { rig.click(LinkButton::Open); },
                    {QStringLiteral("Could not open /dev/ttyACM0: No such file or directory. "
                                    "Check that the adapter is plugged in, then pick its port "
                                    "again (\u21BB).")},
                    kNoSerialPort,
                    ExitCode::PortNotOpened,
                    {QStringLiteral("Could not connect to serial port."),
                     QStringLiteral("Please, check settings and try again."),
                     QStringLiteral("Could not open /dev/ttyACM0: No such file or directory. "
                                    "Check that the adapter is plugged in and that --port names "
                                    "its device (ls /dev/ttyACM* /dev/ttyUSB* /dev/serial/by-id/ "
                                    "lists them).")}},
        FailureCase{"adapterSilent",
                    [](LinkRig& rig) {
                        // Picks the simulated device, so the port opens and the failure comes from
                        // the adapter's silence. Without this line the case would turn into the
                        // one above it.
                        rig.view.setPortText(QStringLiteral("/dev/ttySIM0"));
                        rig.click(LinkButton::Open);
                        // Ten simulated seconds are enough for the link to give up waiting;
                        // without them the tape would end before the failure.
                        rig.scheduler.runFor(10'000);
                    },
                    {},
                    kNoAdapter,
                    ExitCode::NoAdapter,
                    {QStringLiteral("Could not connect with AR488."),
                     QStringLiteral("Please, check it and try again.")}}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

} // namespace
