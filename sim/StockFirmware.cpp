#include "StockFirmware.h"

#include "Decimal.h"

#include <QList>

#include <algorithm>

namespace sim {

namespace {

using namespace std::chrono;

// A byte takes 10 bits at 115200 baud on the serial line, so a command is
// taken up only when its last byte has come.
constexpr microseconds kByteTime{87};

// Measured on the stock firmware (the transcripts):
// a command the adapter answers itself is answered 0.3 ms after it came;
constexpr microseconds kAnswer{300};
// a bare "++fndl" leaves the read time-out at 35 ms until it is set again;
constexpr milliseconds kTimeOutAfterBareSearch{35};
// a search starts probing 0.3 ms after its command, and probing one primary
// address takes 1.75 ms when a device listens there, 4.85 ms when none does
// (then all 31 secondary addresses are tried as well). Each address found is
// sent as soon as it is found, the line end after the last probe.
constexpr microseconds kSearchStart{300};
constexpr microseconds kProbeFound{1750};
constexpr microseconds kProbeMissing{4850};

// The Arduino core's serial receive buffer has 64 bytes, of which its ring
// fills 63 (a full ring would look empty). Bytes that come while it is full
// are lost: in overflow.jsonl the eighth command of a busy spell vanishes
// whole.
constexpr int kInputBufferBytes = 64 - 1;

constexpr int kFirstBusAddress = 1;
constexpr int kLastBusAddress = 30;

struct Setting {
    const char* command;
    int StockFirmware::Settings::*value;
    int min;
    int max;
};

// The ranges the firmware documents. A value outside its range is not taken
// (how the firmware answers it is not recorded; here it answers nothing).
const Setting kSettings[] = {
    {"++eor", &StockFirmware::Settings::endOfRecord, 0, 7},
    {"++auto", &StockFirmware::Settings::autoRead, 0, 3},
    {"++addr", &StockFirmware::Settings::address, kFirstBusAddress, kLastBusAddress},
    {"++read_tmo_ms", &StockFirmware::Settings::readTimeOutMs, 1, 32000},
};

// Output is due at the first whole millisecond at or after its time.
qint64 dueMs(microseconds time) {
    return ceil<milliseconds>(time).count();
}

// "all", or a list of primary addresses such as "6,5".
std::vector<int> searchedAddresses(const QByteArray& argument) {
    std::vector<int> addresses;
    if (argument == "all") {
        for (int address = kFirstBusAddress; address <= kLastBusAddress; ++address)
            addresses.push_back(address);
        return addresses;
    }
    for (const QByteArray& item : argument.split(',')) {
        const auto address = parseDecimal(item.trimmed());
        if (address && *address >= kFirstBusAddress && *address <= kLastBusAddress)
            addresses.push_back(*address);
    }
    return addresses;
}

} // namespace

StockFirmware::StockFirmware(const SimConfig& config)
    : m_bus(config)
    , m_versionLine(config.versionLine.value_or(
          config.adapterFirmware == AdapterFirmware::Stock051 ? kVersionLine051 : kVersionLine053))
    , m_canSearch(config.adapterFirmware != AdapterFirmware::Stock051) {}

void StockFirmware::receive(const QByteArray& bytes, qint64 nowMs, SerialSide& out) {
    Time arrival = std::max<Time>(milliseconds(nowMs), m_lineFree);
    for (const char c : bytes) {
        arrival += kByteTime;
        runUntil(arrival, out);
        if (m_busyUntil <= arrival)
            take(c, arrival, out);
        else if (m_held.size() < kInputBufferBytes)
            m_held.append(c);
        else
            ++out.tally().bytesOverflowed;
    }
    m_lineFree = arrival;
}

void StockFirmware::advanceTo(qint64 nowMs, SerialSide& out) {
    runUntil(milliseconds(nowMs), out);
}

std::optional<qint64> StockFirmware::nextWakeMs() const {
    if (m_held.isEmpty())
        return std::nullopt;
    return dueMs(m_busyUntil);
}

void StockFirmware::restart() {
    m_settings = {};
    m_held.clear();
    m_line.clear();
    m_busyUntil = {};
    m_staleAddress = StaleAddress::None;
    m_lastAddress.reset();
}

void StockFirmware::runUntil(Time time, SerialSide& out) {
    while (!m_held.isEmpty() && m_busyUntil <= time) {
        const char c = m_held.front();
        m_held.remove(0, 1);
        take(c, m_busyUntil, out);
    }
}

void StockFirmware::take(char c, Time at, SerialSide& out) {
    const auto line = m_line.take(c);
    if (line && out.acceptCommand())
        execute(*line, at, out);
}

void StockFirmware::execute(const QByteArray& line, Time at, SerialSide& out) {
    if (!line.startsWith("++")) {
        instrumentCommand(line, at, out);
        return;
    }
    const int blank = line.indexOf(' ');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
    if (word == "++ver")
        out.answerVersion(m_versionLine, dueMs(at + kAnswer));
    else if (word == "++read") // "++read eoi" too: the instrument ends with EOI
        read(at, out);
    else if (word == "++fndl" && m_canSearch)
        search(argument, at, out);
    else if (!applySetting(word, argument, at, out))
        out.answer("Unrecognized command", dueMs(at + kAnswer));
}

bool StockFirmware::applySetting(const QByteArray& word, const QByteArray& argument, Time at,
                                 SerialSide& out) {
    const auto setting = std::find_if(std::begin(kSettings), std::end(kSettings),
                                      [&](const Setting& s) { return word == s.command; });
    if (setting == std::end(kSettings))
        return false;
    int& value = m_settings.*setting->value;
    if (argument.isEmpty()) {
        out.answer(QByteArray::number(value), dueMs(at + kAnswer));
        return true;
    }
    const auto wanted = parseDecimal(argument);
    if (!wanted || *wanted < setting->min || *wanted > setting->max)
        return true;
    value = *wanted;
    if (setting->value == &Settings::address) {
        m_lastAddress = value;
        if (m_staleAddress == StaleAddress::UntilAddr)
            m_staleAddress = StaleAddress::None;
    }
    return true;
}

void StockFirmware::search(const QByteArray& argument, Time at, SerialSide& out) {
    if (argument.isEmpty()) {
        out.answer("Missing parameter", dueMs(at + kAnswer));
        m_settings.readTimeOutMs = int(kTimeOutAfterBareSearch.count());
        return;
    }
    m_staleAddress = StaleAddress::None;
    if (m_bus.empty()) {
        // Nothing takes the first addressing byte: it waits out the time-out.
        m_busyUntil = at + readTimeOut();
        out.send("Transmit failed!\r\n\r\n", dueMs(m_busyUntil));
        return;
    }
    const std::vector<int> addresses = searchedAddresses(argument);
    Time time = at + kSearchStart;
    QByteArray separator;
    for (const int address : addresses) {
        const bool found = m_bus.listensAt(address);
        time += found ? kProbeFound : kProbeMissing;
        if (found) {
            out.send(separator + QByteArray::number(address), dueMs(time));
            separator = ",";
        }
    }
    m_busyUntil = time;
    out.send("\r\n", dueMs(time));
    if (!addresses.empty() && !m_bus.listensAt(addresses.back()))
        m_staleAddress = argument == "all" ? StaleAddress::UntilAddr : StaleAddress::UntilUsed;
}

void StockFirmware::instrumentCommand(const QByteArray& message, Time at, SerialSide& out) {
    const Time written = loseStaleTransfer(at)
                             ? m_busyUntil
                             : m_bus.write(m_settings.address, message, at, readTimeOut());
    if (m_settings.autoRead != 0)
        read(written, out);
    else
        m_busyUntil = written;
}

void StockFirmware::read(Time start, SerialSide& out) {
    if (loseStaleTransfer(start))
        return;
    const GpibBus::Read result = m_bus.read(m_settings.address, start, readTimeOut());
    if (result.reply)
        out.passOn(*result.reply, dueMs(*result.replyAt));
    m_busyUntil = result.done;
}

StockFirmware::Time StockFirmware::readTimeOut() const {
    return milliseconds(m_settings.readTimeOutMs);
}

// The transfer goes to the stale address, where nobody listens, and the
// adapter waits out its time-out (fndl_*.jsonl: about 1.2 s, then the
// automatic read that follows works).
bool StockFirmware::loseStaleTransfer(Time at) {
    if (m_staleAddress == StaleAddress::None)
        return false;
    m_staleAddress = StaleAddress::None;
    m_busyUntil = GpibBus::unheard(at, readTimeOut());
    return true;
}

} // namespace sim
