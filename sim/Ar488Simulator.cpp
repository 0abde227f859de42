/*
 * Turns bytes from the host into timed adapter output, with the configured faults mixed in.
 * receive() hands the bytes to the firmware, which answers through the private SerialSide calls;
 * these alter, split, delay or drop replies and queue the rest with a due time, and takeDue()
 * hands out what has fallen due. The running count of EEPROM reads in m_counters decides which
 * replies the periodic faults hit and when the adapter stops answering.
 */
#include "Ar488Simulator.h"

#include "OriginalFirmware.h"
#include "PrologixFirmware.h"
#include "StockFirmware.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

std::unique_ptr<Firmware> makeFirmware(const SimConfig& config) {
    switch (config.adapterFirmware) {
    case AdapterFirmware::Original:
        return std::make_unique<OriginalFirmware>(config);
    case AdapterFirmware::Prologix:
        return std::make_unique<PrologixFirmware>(config);
    case AdapterFirmware::Stock053:
    case AdapterFirmware::Stock051:
        break;
    }
    return std::make_unique<StockFirmware>(config);
}

QByteArray padded(QByteArray image) {
    // A short image would be read past its end; pad it like erased EEPROM.
    image.resize(kImageSize, '\xff');
    return image;
}

constexpr int kByteValues = 256;
constexpr int kLargestByte = kByteValues - 1;

} // namespace

Ar488Simulator::Ar488Simulator(SimConfig config)
    : m_config(std::move(config))
    , m_cells(kImageSize) {
    // Padding comes first: the firmware is built from this config, and byteAt() indexes the image
    // without a range check.
    m_config.image = padded(m_config.image);
    m_firmware = makeFirmware(m_config);
    // The address asked now, and those before it as far as a lag reaches back.
    m_askedKept = std::size_t(1 + std::max(1, m_config.lag ? m_config.lag->by : 0));
}

Ar488Simulator::~Ar488Simulator() = default;

void Ar488Simulator::portOpened(qint64 nowMs) {
    if (m_config.resetOnOpen.count() <= 0)
        return;
    // The board restarts: its input, output and settings are gone. The
    // instrument behind it keeps its own state.
    m_firmware->advanceTo(nowMs, *this);
    // The firmware has caught up to nowMs before it restarts; whatever that queued is cleared
    // below.
    m_firmware->restart();
    // Opened at 1000 with a reset of 2000, input is ignored up to 2999 and heard from 3000.
    m_ignoreUntilMs = nowMs + m_config.resetOnOpen.count();
    m_output.clear();
    m_lateOutput.clear();
    m_heldForVersion.clear();
}

void Ar488Simulator::portClosed(qint64 nowMs) {
    // The queues are cleared after this call, so output the firmware queues during it is lost too.
    m_firmware->portClosed(nowMs, *this);
    m_output.clear();
    m_lateOutput.clear();
    m_heldForVersion.clear();
}

void Ar488Simulator::receive(const QByteArray& bytes, qint64 nowMs) {
    if (m_ignoreUntilMs && nowMs < *m_ignoreUntilMs) {
        m_counters.bytesIgnored += bytes.size();
        return;
    }
    m_firmware->receive(bytes, nowMs, *this);
}

void Ar488Simulator::flood(qint64 nowMs) {
    QByteArray noise(m_config.floodBytes, '\0');
    m_noise.fill(noise.data(), noise.size());
    ++m_counters.floods;
    queueOutput(std::move(noise), nowMs);
}

QByteArray Ar488Simulator::takeDue(qint64 nowMs) {
    m_firmware->advanceTo(nowMs, *this);
    chatterUntil(nowMs);
    QByteArray due;
    // The queue is chosen afresh after each pop: with output due at 10 and 30 in m_output and at
    // 20 in m_lateOutput, the bytes leave in the order 10, 20, 30.
    for (std::deque<Output>* next = nextOutput(); next && next->front().dueMs <= nowMs;
         next = nextOutput()) {
        due += next->front().bytes;
        next->pop_front();
    }
    return due;
}

std::optional<qint64> Ar488Simulator::nextDueMs() const {
    std::optional<qint64> next = m_firmware->nextWakeMs();
    if (m_config.chatterEvery.count() > 0)
        next = std::min(next.value_or(m_nextChatterMs), m_nextChatterMs);
    for (const std::deque<Output>* output : {&m_output, &m_lateOutput}) {
        if (!output->empty())
            next = std::min(next.value_or(output->front().dueMs), output->front().dueMs);
    }
    return next;
}

std::deque<Ar488Simulator::Output>* Ar488Simulator::nextOutput() {
    if (m_lateOutput.empty())
        return m_output.empty() ? nullptr : &m_output;
    if (m_output.empty() || m_lateOutput.front().dueMs < m_output.front().dueMs)
        return &m_lateOutput;
    return &m_output;
}

bool Ar488Simulator::vanished() const {
    return m_config.vanishAfterReads && m_counters.eepromReads >= *m_config.vanishAfterReads;
}

void Ar488Simulator::chatterUntil(qint64 nowMs) {
    if (m_config.chatterEvery.count() <= 0)
        return;
    // Each line is queued one interval ahead, and skipped intervals are made up. With chatterEvery
    // 1000, a call at 0 queues the line for 1000; a next call at 2500 queues those for 2000 and
    // 3000.
    while (m_nextChatterMs <= nowMs) {
        m_nextChatterMs += m_config.chatterEvery.count();
        queueOutput("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
                    m_nextChatterMs);
    }
}

bool Ar488Simulator::answering() const {
    if (m_config.silent || m_config.chatterEvery.count() > 0 || vanished())
        return false;
    return !m_config.stopAfterReads || m_counters.eepromReads < *m_config.stopAfterReads;
}

bool Ar488Simulator::acceptCommand() {
    ++m_counters.commands;
    return answering();
}

void Ar488Simulator::answer(const QByteArray& text, qint64 dueMs) {
    if (!m_config.splitAnswers) {
        queueOutput(text + "\r\n", dueMs);
        return;
    }
    // Split inside the text, so that both parts carry something the program
    // has to put together (or fail to).
    const qsizetype cut = (text.size() + 1) / 2;
    // For "123" the cut is 2: "12" goes first, then "3" with the line end after splitGap.
    queueOutput(text.left(cut), dueMs);
    queueOutput(text.mid(cut) + "\r\n", dueMs + m_config.splitGap.count());
}

void Ar488Simulator::answerVersion(const QByteArray& text, qint64 dueMs) {
    answer(text, dueMs);
    // If the answer was split, queueOutput() moves these bytes back to the second part's due time,
    // so they still follow the whole version answer. The exchange empties the store, so they go
    // out once.
    if (!m_heldForVersion.isEmpty())
        queueOutput(std::exchange(m_heldForVersion, {}), dueMs);
}

void Ar488Simulator::send(const QByteArray& bytes, qint64 dueMs) {
    queueOutput(bytes, dueMs);
}

void Ar488Simulator::passOn(const InstrumentReply& reply, qint64 dueMs) {
    if (!reply.eepromAddress) {
        answer(reply.text, dueMs);
        return;
    }
    // Dropped reads count too, so with dropEvery 3 the replies to reads 3, 6 and 9 are lost. They
    // skip valueReply() and leave m_asked and the cell's own read count unchanged.
    const int read = ++m_counters.eepromReads;
    if (isNth(read, m_config.dropEvery))
        ++m_counters.repliesDropped;
    else
        sendEepromValue(reply, dueMs, read);
    if (m_config.floodAfterReads && read == *m_config.floodAfterReads)
        flood(dueMs);
}

void Ar488Simulator::sendEepromValue(const InstrumentReply& reply, qint64 dueMs, int read) {
    const int address = *reply.eepromAddress;
    const bool garbled = isNth(read, m_config.garbageEvery);
    const QByteArray text = garbled ? QByteArray("ERR") : valueReply(address, read, dueMs);
    m_counters.repliesGarbled += garbled ? 1 : 0;
    if (isNth(read, m_config.lateEvery)) {
        ++m_counters.repliesDelayed;
        dueMs += m_config.lateDelay.count();
        if (m_config.lateOvertaken) {
            // This goes past queueOutput(), which would hold later answers behind this one, and so
            // has to add usbDelay itself. It also leaves before any reply shape is applied.
            m_lateOutput.push_back({dueMs + m_config.usbDelay.count(), text + "\r\n"});
            return;
        }
    }
    if (!shaped(address, read)) {
        answer(text, dueMs);
        return;
    }
    ++m_counters.repliesShaped;
    // A stale reply is the one the previous address gave.
    const int previous = (address - kImageBaseAddress + kImageSize - 1) % kImageSize;
    // At kImageBaseAddress the step back wraps to the last cell, so the index stays inside the
    // image.
    const QByteArray stale = QByteArray::number(byteAt(kImageBaseAddress + previous));
    for (const ReplyPart& part : shapeReply(m_config.replyShape, text, stale, m_config.splitGap)) {
        if (part.afterNextVersion)
            m_heldForVersion += part.bytes;
        else
            queueOutput(part.bytes, dueMs + part.after.count());
    }
}

QByteArray Ar488Simulator::valueReply(int eepromAddress, int read, qint64 nowMs) {
    // This must run before askedBefore(), which needs at least one entry in m_asked.
    rememberAsked(eepromAddress);
    CellReads& cell = m_cells[eepromAddress - kImageBaseAddress];
    ++cell.reads;
    const bool askedSoonAgain = cell.lastMs && nowMs - *cell.lastMs < m_config.flipWithin.count();
    cell.lastMs = nowMs;

    // A lag that covers this read replaces the shift of one; the two do not add up.
    int lag = m_config.shiftReplies ? 1 : 0;
    if (m_config.lag && m_config.lag->covers(eepromAddress, read)) {
        ++m_counters.repliesLagged;
        lag = m_config.lag->by;
    }
    int value = byteAt(askedBefore(lag));
    if (askedSoonAgain) {
        ++m_counters.repliesFlipped;
        value = kLargestByte - value;
    }
    const FlakyCell* flaky = flakyCell(eepromAddress);
    // A flaky cell overrides lag and flip. With a true byte of 254, read 1 gives 255 and read 2
    // gives 0; with wrongReads 2, read 3 keeps the value worked out above.
    if (flaky && (!flaky->wrongReads || cell.reads <= *flaky->wrongReads)) {
        ++m_counters.flakyReads;
        // The k-th read is off by k: never the true byte, never a value
        // given before, until 255 wrong values have come.
        value = (byteAt(eepromAddress) + 1 + (cell.reads - 1) % kLargestByte) % kByteValues;
    }
    return QByteArray::number(value);
}

// A repeat is not stored again, so asking 10, 11, 11 leaves 10, 11, and a lag of one still gives
// the byte at 10 on the second try.
void Ar488Simulator::rememberAsked(int eepromAddress) {
    if (!m_asked.empty() && m_asked.back() == eepromAddress)
        return;
    m_asked.push_back(eepromAddress);
    if (m_asked.size() > m_askedKept)
        m_asked.pop_front();
}

int Ar488Simulator::askedBefore(int asks) const {
    // With fewer earlier addresses, the address asked now stands.
    if (asks <= 0 || std::size_t(asks) >= m_asked.size())
        return m_asked.back();
    // With 10, 11, 12 stored and asks 1, the index is 3 - 1 - 1 = 1, which is address 11.
    return m_asked[m_asked.size() - 1 - std::size_t(asks)];
}

int Ar488Simulator::byteAt(int eepromAddress) const {
    // Without the cast, a byte of 0xFF would read as -1 where char is signed.
    return static_cast<unsigned char>(m_config.image[eepromAddress - kImageBaseAddress]);
}

const FlakyCell* Ar488Simulator::flakyCell(int eepromAddress) const {
    const auto& cells = m_config.flakyCells;
    const auto cell = std::find_if(cells.begin(), cells.end(),
                                   [&](const FlakyCell& c) { return c.address == eepromAddress; });
    return cell == cells.end() ? nullptr : &*cell;
}

bool Ar488Simulator::shaped(int eepromAddress, int read) const {
    return m_config.replyShape != ReplyShape::Plain && isNth(read, m_config.replyShapeEvery) &&
           (m_config.replyShapeAddresses.empty() ||
            anyContains(m_config.replyShapeAddresses, eepromAddress));
}

void Ar488Simulator::queueOutput(QByteArray bytes, qint64 dueMs) {
    dueMs += m_config.usbDelay.count();
    // One serial line: an answer never overtakes one queued before it.
    if (!m_output.empty())
        dueMs = std::max(dueMs, m_output.back().dueMs);
    // Due times in m_output never decrease, so takeDue() and nextDueMs() need to look only at its
    // front.
    m_output.push_back({dueMs, std::move(bytes)});
}

} // namespace sim
