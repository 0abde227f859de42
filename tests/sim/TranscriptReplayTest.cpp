// Replays the recordings of the stock AR488 firmware (transcripts/) into the
// simulated stock firmware and compares what comes back with what the real
// one sent: the same bytes, each recorded chunk within a few milliseconds of
// its recorded time.

#include "Ar488Simulator.h"

#include "ByteArrayPrinter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The recordings themselves vary this much between runs of the same exchange:
// after a lost command the adapter addressed the instrument again 1200.5 ms
// later in one recording, 1203.7 ms in another.
constexpr qint64 kToleranceMs = 3;

struct Event {
    qint64 atMs = 0;
    QString dir;
    QByteArray data;
};

struct Transcript {
    QJsonObject instrument;
    std::vector<Event> events;
};

Transcript load(const QString& name) {
    QFile file(QStringLiteral(SIM_TRANSCRIPTS_DIR "/") + name + QStringLiteral(".jsonl"));
    Transcript transcript;
    if (!file.open(QIODevice::ReadOnly))
        return transcript;
    const QJsonObject header = QJsonDocument::fromJson(file.readLine()).object();
    transcript.instrument = header.value(QStringLiteral("instrument")).toObject();
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        transcript.events.push_back({std::llround(line.value(QStringLiteral("ms")).toDouble()),
                                     line.value(QStringLiteral("dir")).toString(),
                                     line.value(QStringLiteral("data")).toString().toLatin1()});
    }
    return transcript;
}

// The instrument as the recording describes it, and the EEPROM bytes it gave.
sim::SimConfig configFor(const Transcript& transcript) {
    sim::SimConfig config;
    config.adapterFirmware = sim::AdapterFirmware::Stock053;
    const QJsonObject& instrument = transcript.instrument;
    config.gpibAddress = instrument.value(QStringLiteral("gpib_address")).toInt();
    config.instrumentPresent = instrument.value(QStringLiteral("present")).toBool();
    config.secondRead =
        instrument.value(QStringLiteral("second_read")).toString() == QStringLiteral("once")
            ? sim::SecondRead::Once
            : sim::SecondRead::Repeat;
    config.replyDelay =
        std::chrono::milliseconds(instrument.value(QStringLiteral("reply_delay_ms")).toInt());
    config.firmwareVersion = instrument.value(QStringLiteral("version_reply")).toString().toInt();
    config.image = QByteArray(sim::kImageSize, '\0');
    int asked = -1;
    for (const Event& event : transcript.events) {
        if (event.dir == QStringLiteral("bus to_instr") && event.data.startsWith("PE"))
            asked = event.data.mid(2).trimmed().toInt() - sim::kImageBaseAddress;
        else if (event.dir == QStringLiteral("bus from_instr") && asked >= 0)
            config.image[asked] = char(event.data.trimmed().toInt());
    }
    return config;
}

struct Chunk {
    qint64 atMs = 0;
    QByteArray bytes;
};

// The time each byte of `chunks` went out.
std::vector<qint64> byteTimes(const std::vector<Chunk>& chunks) {
    std::vector<qint64> times;
    for (const Chunk& chunk : chunks)
        times.insert(times.end(), chunk.bytes.size(), chunk.atMs);
    return times;
}

QByteArray joined(const std::vector<Chunk>& chunks) {
    QByteArray all;
    for (const Chunk& chunk : chunks)
        all += chunk.bytes;
    return all;
}

struct ReplayCase {
    const char* transcript;
    // How long the board's reset keeps it deaf after an open (reopen_reset:
    // longer than the 1 ms after which a command was lost, shorter than the
    // 400 ms after which one was answered).
    std::chrono::milliseconds resetOnOpen{0};
};

void PrintTo(const ReplayCase& replay, std::ostream* os) {
    *os << replay.transcript;
}

class TranscriptReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(TranscriptReplay, sendsTheRecordedBytesAtTheRecordedTimes) {
    const Transcript transcript = load(QLatin1String(GetParam().transcript));
    ASSERT_FALSE(transcript.events.empty());
    sim::SimConfig config = configFor(transcript);
    config.resetOnOpen = GetParam().resetOnOpen;
    sim::Ar488Simulator simulator(config);

    std::vector<Chunk> recorded;
    std::vector<Chunk> simulated;
    const qint64 endMs = transcript.events.back().atMs;
    auto event = transcript.events.begin();
    for (qint64 now = 0; now <= endMs; ++now) {
        for (; event != transcript.events.end() && event->atMs <= now; ++event) {
            if (event->dir == QStringLiteral("to adapter"))
                simulator.receive(event->data, now);
            else if (event->dir == QStringLiteral("open"))
                simulator.portOpened(now);
            else if (event->dir == QStringLiteral("close"))
                simulator.portClosed(now);
            else if (event->dir == QStringLiteral("from adapter"))
                recorded.push_back({event->atMs, event->data});
        }
        const QByteArray due = simulator.takeDue(now);
        if (!due.isEmpty())
            simulated.push_back({now, due});
    }

    ASSERT_EQ(joined(simulated), joined(recorded));
    const std::vector<qint64> simulatedTimes = byteTimes(simulated);
    qsizetype offset = 0;
    for (const Chunk& chunk : recorded) {
        EXPECT_NEAR(simulatedTimes[offset], chunk.atMs, kToleranceMs)
            << "the chunk recorded at " << chunk.atMs << " ms: " << chunk.bytes.toStdString();
        offset += chunk.bytes.size();
    }
}

INSTANTIATE_TEST_SUITE_P(StockFirmware053, TranscriptReplay,
                         testing::Values(ReplayCase{"basics"}, ReplayCase{"repeat"},
                                         ReplayCase{"once"}, ReplayCase{"repeat_nofndl"},
                                         ReplayCase{"once_nofndl"}, ReplayCase{"once_slow50"},
                                         ReplayCase{"fndl_repeat"}, ReplayCase{"fndl_once"},
                                         ReplayCase{"absent"}, ReplayCase{"overflow"},
                                         ReplayCase{"reopen_reset", 200ms}),
                         [](const testing::TestParamInfo<ReplayCase>& test) {
                             return test.param.transcript;
                         });

} // namespace
