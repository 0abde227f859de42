#include "StockFirmware.h"

#include "AdapterCommand.h"

#include <QList>

#include <algorithm>

namespace sim {

namespace {

using namespace std::chrono;

// A byte takes 10 bits at 115200 baud on the serial line, so a command is
// taken up only when its last byte has come.
constexpr microseconds kByteTime{87};
// The Arduino core's serial receive buffer has 64 bytes, of which its ring
// fills 63 (a full ring would look empty). Bytes that come while it is full
// are lost: in overflow.jsonl the eighth command of a busy spell vanishes
// whole.
constexpr int kInputBufferBytes = 64 - 1;
// What the firmware ends each message to a device with (its "++eos 0").
const QByteArray kMessageEnd = "\r\n";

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
    : SequentialFirmware({kByteTime, kInputBufferBytes})
    , m_bus(config)
    , m_ownVersionLine(config.adapterFirmware == AdapterFirmware::Stock051 ? kVersionLine051
                                                                           : kVersionLine053)
    , m_versionLine(config.versionLine.value_or(m_ownVersionLine))
    , m_canSearch(config.adapterFirmware != AdapterFirmware::Stock051) {}

void StockFirmware::restart() {
    m_settings = {};
    clearInput();
    m_staleAddress = StaleAddress::None;
    m_lastAddress.reset();
}

void StockFirmware::execute(const QByteArray& line, Time at, SerialSide& out) {
    if (!line.startsWith("++")) {
        instrumentCommand(line, at, out);
        return;
    }
    const AdapterCommand command = splitCommand(line);
    const auto answer = [&](const QByteArray& text) { out.answer(text, dueMs(at + kAnswer)); };
    if (command.word == "++ver") // "++ver real": its own text, whatever owners made it say
        out.answerVersion(command.argument == "real" ? m_ownVersionLine : m_versionLine,
                          dueMs(at + kAnswer));
    else if (command.word == "++read") // "++read eoi" too: the instrument ends with EOI
        read(at, out);
    else if (command.word == "++fndl" && m_canSearch)
        search(command.argument, at, out);
    else if (!runSetting(kSettings, m_settings, command, answer, [&](const Setting& setting) {
                 if (setting.value == &Settings::address)
                     addressed();
             }))
        answer("Unrecognized command");
}

void StockFirmware::addressed() {
    m_lastAddress = m_settings.address;
    if (m_staleAddress == StaleAddress::UntilAddr)
        m_staleAddress = StaleAddress::None;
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
    const Time written =
        loseStaleTransfer(at)
            ? m_busyUntil
            : m_bus.write(m_settings.address, message + kMessageEnd, at, readTimeOut());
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
