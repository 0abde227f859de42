// The quick read against benches that answer in ways it could take wrongly,
// on simulated time: replies shifted, repeated or unasked, strange answers,
// garbage and floods. It never ends with a verified image holding a wrong
// byte, ends every wait, and keeps its log and bar readable.
#include "LinkTestSupport.h"

#include "EepromImage.h"
#include "VerifyingRead.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

using sim::AdapterFirmware;
using sim::SecondRead;
using Kind = RecordingView::BoxKind;

const QString kVerifiedEnd =
    QStringLiteral("EEPROM readed... Verified: every address gave the same value twice.");

// Addresses where the document differs from `truth`.
QList<int> wrongAddresses(const LinkRig& rig, const QByteArray& truth) {
    QList<int> wrong;
    const image::EepromImage& read = rig.link.document().values();
    for (int i = 0; i < image::kImageSize; ++i) {
        if (read[static_cast<std::size_t>(i)] != static_cast<quint8>(truth[i]))
            wrong.append(image::kFirstAddress + i);
    }
    return wrong;
}

QString hexList(const QList<int>& addresses, int most = 12) {
    QStringList texts;
    for (int a : addresses.first(std::min<qsizetype>(addresses.size(), most)))
        texts.append(QString::number(a, 16).toUpper());
    return texts.join(QStringLiteral(" ")) +
           (addresses.size() > most ? QStringLiteral(" ...") : QString());
}

// Calls `event` every millisecond from now on while `alive` holds.
void everyMillisecond(SimScheduler& scheduler, std::function<bool()> event) {
    const auto tick = std::make_shared<std::function<void()>>();
    *tick = [&scheduler, event, tick] {
        if (event())
            scheduler.after(1, *tick);
    };
    scheduler.after(1, *tick);
}

// An adapter played by the test, on a scripted rig brought to InstrumentReady:
// it reads what the link wrote and answers through injections, so that it can
// answer in ways the simulator cannot.
class FakeBench {
public:
    explicit FakeBench(LinkRig& rig)
        : m_rig(rig) {}

    // How the instrument's value for `address` is sent the `ask`-th time it
    // is asked (1 for the first); line end included, empty for nothing.
    std::function<QByteArray(int address, int ask)> reply = [this](int address, int) {
        return QByteArray::number(static_cast<quint8>(truth[address - image::kFirstAddress])) +
               "\r\n";
    };
    // What "++auto" is answered with, line end included.
    QByteArray autoAnswer = "1\r\n";
    // The adapter reads by itself after each instrument command.
    bool autoReads = true;
    // A "++read" reads again (an instrument that repeats itself).
    bool repeatOnRead = true;
    qint64 latency = 2;
    QByteArray truth = sim::generateImage(2955);
    std::map<int, int> asks;
    int valuesSent = 0;

    void start() {
        m_seen = m_rig.channel.writes().size();
        everyMillisecond(m_rig.scheduler, [this] {
            take();
            return !m_stopped;
        });
    }
    void stop() { m_stopped = true; }

private:
    void take() {
        const auto& writes = m_rig.channel.writes();
        for (; m_seen < writes.size(); ++m_seen)
            m_pending += writes[m_seen].bytes;
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            line = line.trimmed();
            command(line);
        }
    }
    void send(const QByteArray& bytes, qint64 extra = 0) {
        if (!bytes.isEmpty())
            m_rig.channel.injectAt(m_rig.scheduler.now() + latency + extra, bytes);
    }
    // A read after the automatic one comes a few milliseconds after it.
    void value(int address, qint64 extra = 0) {
        const int ask = ++asks[address];
        const QByteArray bytes = reply(address, ask);
        if (!bytes.isEmpty())
            ++valuesSent;
        send(bytes, extra);
    }
    void command(const QByteArray& line) {
        if (line == "++ver") {
            send(linktest::kAdapterAnswer);
        } else if (line == "++auto") {
            send(autoAnswer);
        } else if (line.startsWith("PE")) {
            m_lastAsked = line.mid(2).toInt();
            m_readable = true;
            if (autoReads) {
                value(m_lastAsked);
                m_readable = repeatOnRead;
            }
        } else if (line.startsWith("++read")) {
            if (m_readable && m_lastAsked >= image::kFirstAddress)
                value(m_lastAsked, autoReads ? 4 : 0);
            m_readable = repeatOnRead;
        }
    }

    LinkRig& m_rig;
    qsizetype m_seen = 0;
    QByteArray m_pending;
    int m_lastAsked = -1;
    bool m_readable = false;
    bool m_stopped = false;
};

// A scripted rig at InstrumentReady with the quick read chosen.
void toQuickReadReady(LinkRig& rig) {
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    rig.view.chooseQuickRead(true);
    rig.scheduler.runFor(300);
}

QByteArray imageOf(const std::function<quint8(int)>& byteAt) {
    QByteArray image(image::kImageSize, '\0');
    for (int i = 0; i < image::kImageSize; ++i)
        image[i] = static_cast<char>(byteAt(i));
    return image;
}

// An erased EEPROM with a few zero bytes scattered in it.
QByteArray mostlyErased(quint32 seed, int oneIn) {
    QRandomGenerator random(seed);
    return imageOf([&](int) { return random.bounded(oneIn) == 0 ? 0x00 : 0xFF; });
}

// ---------------------------------------------------------------------------
// Replies one address late, on images where neighbours look alike.

struct ShiftedBench {
    const char* name;
    AdapterFirmware firmware;
    QByteArray image;
};

class ShiftedReplies : public ::testing::TestWithParam<ShiftedBench> {};

TEST_P(ShiftedReplies, neverGiveAVerifiedImageWithAWrongByte) {
    sim::SimConfig config;
    config.adapterFirmware = GetParam().firmware;
    config.image = GetParam().image;
    config.shiftReplies = true;
    LinkRig rig(config);
    linktest::quickReadThroughTheWindowsSteps(rig);
    if (rig.link.document().complete()) {
        const QList<int> wrong = wrongAddresses(rig, config.image);
        EXPECT_TRUE(wrong.isEmpty()) << "verified with " << wrong.size() << " wrong bytes at "
                                     << hexList(wrong).toStdString();
    } else {
        EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ShiftedReplies,
    ::testing::Values(ShiftedBench{"alternatingOriginal", AdapterFirmware::Original,
                                   imageOf([](int i) { return i % 2 ? 0xFF : 0x00; })},
                      ShiftedBench{"alternatingStock", AdapterFirmware::Stock053,
                                   imageOf([](int i) { return i % 2 ? 0xFF : 0x00; })},
                      ShiftedBench{"oneOddByte", AdapterFirmware::Stock053,
                                   imageOf([](int i) { return i == 0x400 ? 0x00 : 0xFF; })},
                      ShiftedBench{"oneOddByteAtTheEnd", AdapterFirmware::Stock053,
                                   imageOf([](int i) { return i == 0x7FF ? 0x00 : 0xFF; })},
                      ShiftedBench{"oneOddByteAtTheStart", AdapterFirmware::Stock053,
                                   imageOf([](int i) { return i == 0 ? 0x00 : 0xFF; })},
                      ShiftedBench{"mostlyErased", AdapterFirmware::Stock053, mostlyErased(7, 20)}),
    [](const ::testing::TestParamInfo<ShiftedBench>& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// One value that comes twice, half a second into a pass: "255" on top of the
// replies, before the check of the replies (the first pass) or after it (the
// second pass).
struct ExtraValue {
    const char* name;
    const char* passLine;
    quint32 seed;
};

class OneReplyTwice : public ::testing::TestWithParam<ExtraValue> {};

TEST_P(OneReplyTwice, neverGivesAVerifiedImageWithAWrongByte) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    config.image = mostlyErased(GetParam().seed, 8);
    LinkRig rig(config);
    bool injected = false;
    everyMillisecond(rig.scheduler, [&] {
        if (rig.view.logLines().contains(QLatin1String(GetParam().passLine))) {
            rig.channel.injectAt(rig.scheduler.now() + 500, "255\r\n");
            injected = true;
        }
        return !injected;
    });
    linktest::quickReadThroughTheWindowsSteps(rig);
    ASSERT_TRUE(injected);
    if (rig.link.document().complete()) {
        const QList<int> wrong = wrongAddresses(rig, config.image);
        EXPECT_TRUE(wrong.isEmpty()) << "verified with " << wrong.size() << " wrong bytes at "
                                     << hexList(wrong).toStdString();
    } else {
        EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    }
}

const char* const kFirstPass = "Quick read: all 2048 addresses";
const char* const kSecondPass = "Quick read: all 2048 addresses again, in another order";

INSTANTIATE_TEST_SUITE_P(Passes, OneReplyTwice,
                         ::testing::Values(ExtraValue{"firstPass", kFirstPass, 1},
                                           ExtraValue{"secondPass1", kSecondPass, 1},
                                           ExtraValue{"secondPass2", kSecondPass, 2},
                                           ExtraValue{"secondPass3", kSecondPass, 3}),
                         [](const ::testing::TestParamInfo<ExtraValue>& test) {
                             return test.param.name;
                         });

// ---------------------------------------------------------------------------
// A device that keeps sending the same value, whatever is asked.

TEST(QuickReadFaultsTalksForEver, aDeviceRepeatingOneValueForEverIsNotTakenForAVerifiedImage) {
    LinkRig rig{linktest::scriptedAdapter()};
    toQuickReadReady(rig);
    FakeBench bench(rig);
    bench.autoAnswer = "1\r\n";
    bench.reply = [](int, int) { return QByteArray(); };
    bench.start();
    // From the read's start on, "7" every 3 ms, for ever.
    everyMillisecond(rig.scheduler, [&] {
        if (rig.scheduler.now() % 3 == 0)
            rig.channel.injectAt(rig.scheduler.now(), "7\r\n");
        return true;
    });
    rig.click(LinkButton::Read);
    bench.stop();
    EXPECT_FALSE(rig.link.document().complete());
    EXPECT_TRUE(rig.view.boxTexts(Kind::Information).isEmpty())
        << rig.view.boxTexts(Kind::Information).join(QLatin1Char('|')).toStdString();
}

// ---------------------------------------------------------------------------
// "++auto" answered strangely by an adapter that does read by itself,
// its instrument repeating itself on "++read".

class StrangeAutoAnswer : public ::testing::TestWithParam<const char*> {};

TEST_P(StrangeAutoAnswer, givesTheRightImageOrAMessageWithinBounds) {
    LinkRig rig{linktest::scriptedAdapter()};
    toQuickReadReady(rig);
    FakeBench bench(rig);
    bench.autoAnswer = GetParam();
    bench.autoReads = true;
    bench.repeatOnRead = true;
    bench.start();
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    const qint64 took = rig.scheduler.now() - clicked;
    bench.stop();
    if (rig.link.document().complete()) {
        const QList<int> wrong = wrongAddresses(rig, bench.truth);
        EXPECT_TRUE(wrong.isEmpty()) << "verified with " << wrong.size() << " wrong bytes at "
                                     << hexList(wrong).toStdString();
    } else {
        EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    }
    // Each address asked about three times, the slowest way one second each.
    EXPECT_LT(took, 3 * 2048 * 1000);
    EXPECT_LT(rig.view.logLines().size(), 200);
}

INSTANTIATE_TEST_SUITE_P(Answers, StrangeAutoAnswer,
                         ::testing::Values("0\r\n", "Unrecognized command\r\n", "", "garbage\r\n",
                                           "1", "01\r\n"));

// An adapter that needs "++read" but answers "++auto" with "1" (or a stale
// number that came before the answer): every ask goes unanswered.
TEST(QuickReadFaultsAutoAnswer, anAdapterThatSaysOneButDoesNotReadEndsWithinAMinuteWithAMessage) {
    LinkRig rig{linktest::scriptedAdapter()};
    toQuickReadReady(rig);
    FakeBench bench(rig);
    bench.autoAnswer = "1\r\n";
    bench.autoReads = false;
    bench.repeatOnRead = false;
    bench.start();
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    const qint64 took = rig.scheduler.now() - clicked;
    bench.stop();
    EXPECT_FALSE(rig.link.document().complete());
    EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    EXPECT_LT(took, 70'000);
}

// ---------------------------------------------------------------------------
// A device that answers every ask with something that is no value.

TEST(QuickReadFaultsGarbage, everyReplyGarbledDoesNotFloodTheLog) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    config.garbageEvery = 1;
    LinkRig rig(config);
    const qsizetype before = rig.view.logLines().size();
    const qint64 took = linktest::quickReadThroughTheWindowsSteps(rig);
    const qsizetype lines = rig.view.logLines().size() - before;
    // It gives up after a minute without a value.
    EXPECT_LT(took, 70'000);
    EXPECT_FALSE(rig.link.document().complete());
    EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    // The paced read asks four times a second at most; a minute of asks
    // shows in a few hundred lines, not thousands.
    EXPECT_LT(lines, 600);
}

// ---------------------------------------------------------------------------
// The progress bar.

TEST(QuickReadFaultsProgress, neverGoesBackDuringAQuickReadThatSucceeds) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    LinkRig rig(config);
    const qsizetype before = rig.view.progressHistory().size();
    linktest::quickReadThroughTheWindowsSteps(rig);
    ASSERT_EQ(rig.view.boxTexts(Kind::Information), QStringList{kVerifiedEnd});
    QList<int> history = rig.view.progressHistory().mid(before);
    // The read starts at 0 and ends with the bar back at 0.
    ASSERT_GE(history.size(), 3);
    EXPECT_EQ(history.takeFirst(), 0);
    EXPECT_EQ(history.takeLast(), 0);
    for (qsizetype i = 1; i < history.size(); ++i)
        ASSERT_GE(history[i], history[i - 1]) << "at step " << i << " of " << history.size();
}

TEST(QuickReadFaultsProgress, isBackAtZeroAfterAQuickReadThatCouldNotBeVerified) {
    sim::SimConfig config;
    config.shiftReplies = true;
    LinkRig rig(config);
    linktest::quickReadThroughTheWindowsSteps(rig);
    ASSERT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    ASSERT_FALSE(rig.link.document().complete());
    EXPECT_EQ(rig.view.progress(), 0);
}

// ---------------------------------------------------------------------------
// A value that is no byte, given every time it is asked.

TEST(QuickReadFaultsNotAByte, aValueAbove255IsKeptAndToldInTheLog) {
    LinkRig rig{linktest::scriptedAdapter()};
    toQuickReadReady(rig);
    FakeBench bench(rig);
    const auto plain = bench.reply;
    bench.reply = [plain](int address, int ask) {
        return address == 0xF123 ? QByteArray("300\r\n") : plain(address, ask);
    };
    bench.start();
    rig.click(LinkButton::Read);
    bench.stop();
    // The read may keep 300, as the paced read does, but must say so.
    if (rig.link.document().complete()) {
        EXPECT_EQ(rig.link.document().values()[0x123], 300);
        bool told = false;
        for (const QString& line : rig.view.logLines())
            told = told || line.contains(QStringLiteral("are no bytes"));
        EXPECT_TRUE(told);
    }
}

// ---------------------------------------------------------------------------
// A flood of noise in the middle of the first pass.

TEST(QuickReadFaultsFlood, aFloodMidReadGivesTheRightImageOrAMessageWithinBounds) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    config.floodAfterReads = 700;
    LinkRig rig(config);
    const qsizetype before = rig.view.logLines().size();
    const qint64 took = linktest::quickReadThroughTheWindowsSteps(rig);
    if (rig.link.document().complete()) {
        const QList<int> wrong = wrongAddresses(rig, config.image);
        EXPECT_TRUE(wrong.isEmpty()) << hexList(wrong).toStdString();
    } else {
        EXPECT_EQ(rig.view.boxTexts(Kind::Error).size(), 1);
    }
    EXPECT_LT(took, 120'000);
    EXPECT_LT(rig.view.logLines().size() - before, 200);
}

// ---------------------------------------------------------------------------
// A byte that changes at every ask ends the read with a message.

TEST(QuickReadFaultsNeverAgrees, aByteThatNeverRepeatsEndsTheReadWithAMessageAndNothingSaved) {
    LinkRig rig{linktest::scriptedAdapter()};
    toQuickReadReady(rig);
    FakeBench bench(rig);
    const auto plain = bench.reply;
    bench.reply = [plain](int address, int ask) {
        return address == 0xF321 ? QByteArray::number(ask) + "\r\n" : plain(address, ask);
    };
    bench.start();
    rig.click(LinkButton::Read);
    bench.stop();
    EXPECT_FALSE(rig.link.document().complete());
    const QStringList errors = rig.view.boxTexts(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("F321 never gave the same value twice")))
        << errors.first().toStdString();
    EXPECT_LE(bench.asks[0xF321], verification::VerifyingRead::kMostReadsOfAnAddress + 1);
    EXPECT_TRUE(rig.view.isEnabled(LinkButton::Read));
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::SaveBin));
}

} // namespace

namespace {

// The same two benches through the paced read, for comparison.
TEST(QuickReadFaultsPaced, aDeviceRepeatingOneValueForEverIsNotTakenForAnImage) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    rig.view.chooseQuickRead(false);
    rig.scheduler.runFor(300);
    everyMillisecond(rig.scheduler, [&] {
        if (rig.scheduler.now() % 3 == 0)
            rig.channel.injectAt(rig.scheduler.now(), "7\r\n");
        return true;
    });
    rig.click(LinkButton::Read);
    EXPECT_FALSE(rig.link.document().complete());
}

TEST(QuickReadFaultsPaced, everyReplyGarbledLogsAFewHundredLines) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    config.garbageEvery = 1;
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    ASSERT_TRUE(rig.searchUntilAddressed());
    ASSERT_TRUE(rig.identify());
    const qsizetype before = rig.view.logLines().size();
    rig.scheduler.runFor(300);
    rig.click(LinkButton::Read);
    const qsizetype lines = rig.view.logLines().size() - before;
    // Each garbled reply is asked again in the next pass, after the adapter
    // caught up: a minute of four passes a second at most, five lines each.
    EXPECT_LT(lines, 60 * 4 * 5);
}

} // namespace

namespace {

// The paced read after a quick read sends what, and when, a paced read in
// a fresh session sends.
QList<SimulatedChannel::Write> pacedReadWire(LinkRig& rig, qint64& took) {
    rig.view.chooseQuickRead(false);
    rig.scheduler.runFor(300);
    const qsizetype before = rig.channel.writes().size();
    const qint64 clicked = rig.scheduler.now();
    rig.click(LinkButton::Read);
    took = rig.scheduler.now() - clicked;
    QList<SimulatedChannel::Write> wire = rig.channel.writes().mid(before);
    for (auto& write : wire)
        write.time -= clicked;
    return wire;
}

TEST(QuickReadFaultsPacedWire, isTheSameAfterAQuickRead) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    LinkRig fresh(config);
    ASSERT_TRUE(fresh.openToAdapterReady());
    ASSERT_TRUE(fresh.searchUntilAddressed());
    ASSERT_TRUE(fresh.identify());
    qint64 freshTook = 0;
    const QList<SimulatedChannel::Write> freshWire = pacedReadWire(fresh, freshTook);
    ASSERT_TRUE(fresh.link.document().complete());

    LinkRig after(config);
    linktest::quickReadThroughTheWindowsSteps(after);
    ASSERT_TRUE(after.link.document().complete());
    // A completed read leaves the link idle: the port is closed and opened
    // again, the instrument found and identified again.
    after.scheduler.runFor(300);
    after.click(LinkButton::Open);
    ASSERT_EQ(after.view.openCaption(), QStringLiteral("Open"));
    ASSERT_TRUE(after.openToAdapterReady());
    ASSERT_TRUE(after.searchUntilAddressed());
    ASSERT_TRUE(after.identify());
    qint64 afterTook = 0;
    const QList<SimulatedChannel::Write> afterWire = pacedReadWire(after, afterTook);
    ASSERT_TRUE(after.link.document().complete());
    EXPECT_EQ(afterTook, freshTook);
    ASSERT_EQ(afterWire.size(), freshWire.size());
    for (qsizetype i = 0; i < freshWire.size(); ++i) {
        ASSERT_EQ(afterWire[i].bytes, freshWire[i].bytes) << "write " << i;
        ASSERT_EQ(afterWire[i].time, freshWire[i].time) << "write " << i;
    }
}

} // namespace
