#include "PrologixFirmware.h"

#include "AdapterCommand.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace sim {

namespace {

using namespace std::chrono;

// Not measured: an answer goes out in the next USB frame.
constexpr milliseconds kAnswer{1};

// The baud rate means nothing to a virtual port: a chunk comes whole, and USB
// holds back what the adapter has no room for, so nothing is lost.
constexpr microseconds kByteTime{0};
constexpr int kUnlimitedInput = std::numeric_limits<int>::max();

// What the adapter appends to a message for the instrument, by "++eos".
const QByteArray kMessageEnds[] = {"\r\n", "\r", "\n", ""};
// What the instrument ends each reply with on the bus.
const QByteArray kReplyEnd = "\r\n";

constexpr int kLastCharacter = 255;

struct Setting {
    const char* command;
    int PrologixFirmware::Settings::*value;
    int min;
    int max;
    // Written to the EEPROM while "++savecfg" is on.
    bool stored;
};

// The ranges the manual gives. A value outside its range is not taken.
const Setting kSettings[] = {
    {"++mode", &PrologixFirmware::Settings::mode, 0, 1, true},
    {"++addr", &PrologixFirmware::Settings::address, 0, 30, true},
    {"++auto", &PrologixFirmware::Settings::autoRead, 0, 1, true},
    {"++eoi", &PrologixFirmware::Settings::eoi, 0, 1, true},
    {"++eos", &PrologixFirmware::Settings::eos, 0, int(std::size(kMessageEnds)) - 1, true},
    {"++eot_enable", &PrologixFirmware::Settings::eotEnable, 0, 1, true},
    {"++eot_char", &PrologixFirmware::Settings::eotChar, 0, kLastCharacter, true},
    {"++read_tmo_ms", &PrologixFirmware::Settings::readTimeOutMs, 1, 3000, true},
    {"++savecfg", &PrologixFirmware::Settings::saveConfig, 0, 1, false},
};

// Commands accepted with any argument that do nothing here: the program does
// not use them.
const char* const kActions[] = {"++clr",   "++ifc", "++loc", "++lon", "++rst",
                                "++spoll", "++srq", "++trg", "++help"};

bool isAction(const QByteArray& word) {
    return std::any_of(std::begin(kActions), std::end(kActions),
                       [&](const char* action) { return word == action; });
}

} // namespace

PrologixFirmware::PrologixFirmware(const SimConfig& config)
    : SequentialFirmware({kByteTime, kUnlimitedInput})
    , m_bus(config)
    , m_versionLine(config.versionLine.value_or(kVersionLinePrologix))
    , m_unknownCommand(config.unknownCommand) {
    m_stored.mode = int(config.prologixMode);
    m_stored.eos = config.eos;
    m_settings = m_stored;
}

void PrologixFirmware::restart() {
    m_settings = m_stored;
    clearInput();
    m_lastAddress.reset();
}

void PrologixFirmware::execute(const QByteArray& line, Time at, SerialSide& out) {
    if (!line.startsWith("++")) {
        instrumentCommand(line, at, out);
        return;
    }
    const AdapterCommand command = splitCommand(line);
    const auto answer = [&](const QByteArray& text) { out.answer(text, dueMs(at + kAnswer)); };
    const auto end = command.word == "++read" ? readEnd(command.argument) : std::nullopt;
    if (line == "++ver")
        out.answerVersion(m_versionLine, dueMs(at + kAnswer));
    else if (end)
        read(*end, at, out);
    else if (!runSetting(
                 kSettings, m_settings, command, answer,
                 [&](const Setting& setting) { taken(setting.value, setting.stored, out); }) &&
             !isAction(command.word) && m_unknownCommand == UnknownCommand::Unrecognized)
        answer("Unrecognized command");
}

std::optional<PrologixFirmware::ReadEnd> PrologixFirmware::readEnd(const QByteArray& argument) {
    if (argument.isEmpty())
        return ReadEnd{};
    if (argument == "eoi")
        return ReadEnd{true, std::nullopt};
    const auto character = parseDecimal(argument);
    if (character && *character <= kLastCharacter)
        return ReadEnd{false, char(*character)};
    return std::nullopt;
}

void PrologixFirmware::taken(int Settings::*setting, bool stored, SerialSide& out) {
    if (setting == &Settings::address)
        m_lastAddress = m_settings.address;
    // Written whether or not the value differs: the firmware does not compare.
    if (stored && m_settings.saveConfig != 0) {
        m_stored.*setting = m_settings.*setting;
        ++out.tally().configWrites;
    }
}

void PrologixFirmware::instrumentCommand(const QByteArray& message, Time at, SerialSide& out) {
    if (!controlsTheBus())
        return;
    const Time written =
        m_bus.write(m_settings.address, message + kMessageEnds[m_settings.eos], at, readTimeOut());
    if (m_settings.autoRead != 0)
        read({true, std::nullopt}, written, out);
    else
        m_busyUntil = written;
}

// The bytes are passed on as they come; the adapter stays busy until the read
// has ended.
void PrologixFirmware::read(ReadEnd end, Time start, SerialSide& out) {
    if (!controlsTheBus())
        return;
    const GpibBus::Read result = m_bus.read(m_settings.address, start, readTimeOut());
    m_busyUntil = result.done;
    if (!result.reply)
        return;
    const QByteArray onBus = result.reply->text + kReplyEnd;
    const qsizetype last = onBus.size() - 1;
    qsizetype endsAt = -1;
    if (end.atCharacter)
        endsAt = onBus.indexOf(*end.atCharacter);
    else if (end.atEoi && result.eoi)
        endsAt = last;
    if (endsAt < 0)
        m_busyUntil = std::max(m_busyUntil, GpibBus::unheard(start, readTimeOut()));
    const qint64 due = dueMs(*result.replyAt);
    if (endsAt >= 0 && endsAt < last) {
        // The rest of the reply is lost; what came is no whole value, so no
        // fault or reply shape acts on it.
        out.send(onBus.left(endsAt + 1), due);
        return;
    }
    out.passOn(*result.reply, due);
    if (result.eoi && m_settings.eotEnable != 0)
        out.send(QByteArray(1, char(m_settings.eotChar)), due);
}

bool PrologixFirmware::controlsTheBus() const {
    return m_settings.mode == int(PrologixMode::Controller);
}

PrologixFirmware::Time PrologixFirmware::readTimeOut() const {
    return milliseconds(m_settings.readTimeOutMs);
}

} // namespace sim
