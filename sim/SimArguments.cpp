/*
 * Turns the command line into a SimArguments, or into a complaint on stderr and an exit code.
 * After the parser has split the arguments, the values go through one ValueOptions object into the
 * configuration, and only when none was refused is the EEPROM image loaded or generated. An option
 * that is not given leaves its target alone, so the defaults stay those of the configuration
 * itself. Option names are plain strings that must agree between the declared list and the code
 * that reads them. The name tables serve parsing, refusals and help alike.
 */
#include "SimArguments.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace sim {

namespace {

constexpr char kProgramName[] = "ar488-sim";
// One day, 86,400,000 ms, which still fits the int that readMilliseconds() reads into.
constexpr int kMaxMilliseconds = 24 * 60 * 60 * 1000;
constexpr int kMaxFloodBytes = 64 * 1024 * 1024;
// These bounds hold for --listeners. GPIB primary addresses end at 30, because 31 is the code for
// unlisten and untalk.
constexpr int kFirstBusAddress = 1;
constexpr int kLastBusAddress = 30;
constexpr int kLastEos = 3;
// One address behind and two: the lagging benches this plays.
constexpr int kLongestLag = 2;

// After the options: how the program ends, for the scripts that start it.
constexpr char kExitCodesText[] = "\n"
                                  "Exit codes:\n"
                                  "  0    ended by SIGINT, SIGTERM or SIGHUP\n"
                                  "  1    the pseudo-terminal or the --link could not be made\n"
                                  "  2    the command line is wrong\n";

// A vector of pairs keeps its order, and nameList() shows the names to the user in that order.
template <typename T> using Names = std::vector<std::pair<const char*, T>>;

const Names<AdapterFirmware> kFirmwareNames = {
    {"original", AdapterFirmware::Original},
    {"0.53", AdapterFirmware::Stock053},
    {"0.51", AdapterFirmware::Stock051},
    {"prologix", AdapterFirmware::Prologix},
};

const Names<UnknownCommand> kUnknownCommandNames = {
    {"silent", UnknownCommand::Silent},
    {"unrecognized", UnknownCommand::Unrecognized},
};

const Names<PrologixMode> kPrologixModeNames = {
    {"controller", PrologixMode::Controller},
    {"device", PrologixMode::Device},
};

const Names<SecondRead> kSecondReadNames = {
    {"repeat", SecondRead::Repeat},
    {"once", SecondRead::Once},
};

// Nothing ties this table to the enum at compile time: a ReplyShape added there but not here
// builds, yet cannot be chosen with --reply-shape or seen in its help.
const Names<ReplyShape> kReplyShapeNames = {
    {"plain", ReplyShape::Plain},
    {"no-line-end", ReplyShape::NoLineEnd},
    {"line-end-first", ReplyShape::LineEndFirst},
    {"late-line-end", ReplyShape::LateLineEnd},
    {"next-pass-line-end", ReplyShape::NextPassLineEnd},
    {"nul-before-line-end", ReplyShape::NulBeforeLineEnd},
    {"nul-after-line-end", ReplyShape::NulAfterLineEnd},
    {"lf-only", ReplyShape::LfOnly},
    {"cr-only", ReplyShape::CrOnly},
    {"two-replies", ReplyShape::TwoReplies},
    {"split", ReplyShape::Split},
    {"two-lines-cr", ReplyShape::TwoLinesCr},
    {"two-lines-lf", ReplyShape::TwoLinesLf},
    {"cut-until-version", ReplyShape::CutUntilVersion},
};

// How the list flags name what they take, for their refusals.
const QString kAddressesTaken =
    QStringLiteral("EEPROM addresses from F000 to F7FF (or 61440 to 63487), single or as "
                   "FIRST-LAST, separated by commas");
const QString kReadsTaken =
    QStringLiteral("EEPROM read counts from 1, single or as FIRST-LAST, separated by commas");
// Like kAddressesTaken, this spells out the bounds that eepromAddress() takes from
// kImageBaseAddress and kImageSize, so a change to those constants has to be repeated in both
// texts.
const QString kFlakyTaken =
    QStringLiteral("ADDRESS:N or ADDRESS:always, ADDRESS from F000 to F7FF (or 61440 to 63487) "
                   "and N from 1, separated by commas");

// An EEPROM address as the program prints it (F123), or in decimal (61731).
// In hex every EEPROM address has an F, so digits alone are decimal.
std::optional<int> eepromAddress(const QString& text) {
    // Empty text counts as decimal here and then fails in toInt(), so an empty list item such as
    // the middle one of "F100,,F200" is refused.
    const bool decimal = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    const int address = text.toInt(&ok, decimal ? 10 : 16);
    // The upper bound is exclusive: the first address behind the image is already refused.
    if (!ok || address < kImageBaseAddress || address >= kImageBaseAddress + kImageSize)
        return std::nullopt;
    return address;
}

// Counts start at 1, so 0 is refused, and so is a number too large for an int, because toInt()
// then reports failure.
std::optional<int> readCount(const QString& text) {
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 1)
        return std::nullopt;
    return count;
}

// "FIRST-LAST", or one number for a range of one.
std::optional<Range> range(const QString& text, std::optional<int> (*bound)(const QString&)) {
    // Without a dash there is one part, and front() and back() are the same element: "F100"
    // becomes F100 to F100. An open range such as "F100-" or "-5" has an empty end, which both
    // bound functions refuse.
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() > 2)
        return std::nullopt;
    const auto first = bound(ends.front().trimmed());
    const auto last = bound(ends.back().trimmed());
    // Both ends belong to the range and may be equal. A reversed range such as F200-F100 is
    // refused, not swapped.
    if (!first || !last || *first > *last)
        return std::nullopt;
    return Range{*first, *last};
}

// readList() wants a function of the text alone, so this fixes the kind of bound that range()
// needs; readRange() does the same for read counts.
std::optional<Range> addressRange(const QString& text) {
    return range(text, eepromAddress);
}

std::optional<Range> readRange(const QString& text) {
    return range(text, readCount);
}

// "F123:3", or "F123:always".
std::optional<FlakyCell> flakyCell(const QString& text) {
    // split() gives at least one part even for empty text, so front() may be used before the
    // number of parts is checked.
    const QStringList parts = text.split(QLatin1Char(':'));
    const auto address = eepromAddress(parts.front().trimmed());
    if (parts.size() != 2 || !address)
        return std::nullopt;
    const QString reads = parts.back().trimmed();
    // This result is a valid cell whose missing count means every read. The plain nullopt returned
    // elsewhere in this function means that the text was refused. Only the lower-case word
    // matches.
    if (reads == QLatin1String("always"))
        return FlakyCell{*address, std::nullopt};
    const auto count = readCount(reads);
    if (!count)
        return std::nullopt;
    return FlakyCell{*address, *count};
}

// Gives the form that eepromAddress() reads back, without a prefix: 61731 becomes F123.
QString hexAddress(int address) {
    return QString::number(address, 16).toUpper();
}

template <typename T> QString nameList(const Names<T>& names) {
    QStringList list;
    for (const auto& name : names)
        list << QLatin1String(name.first);
    return list.join(QStringLiteral(", "));
}

// Reads the options of one parser that take a value, and remembers whether
// any was bad.
class ValueOptions {
public:
    // The parser must already have parsed the arguments when the first option is read.
    explicit ValueOptions(const QCommandLineParser& parser)
        : m_parser(parser) {}

    // Leaves `target` untouched when the option is absent or its value is refused. Both `min` and
    // `max` are allowed values.
    template <typename T> void read(const QString& name, T& target, qint64 min, qint64 max) {
        if (!m_parser.isSet(name))
            return;
        bool ok = false;
        // The number is read as 64 bits and checked before it is converted to T, so a value beyond
        // int is refused instead of wrapping: 3000000000 for --drop-every lies above the maximum
        // of 2147483647.
        const qint64 value = m_parser.value(name).toLongLong(&ok);
        if (!ok || value < min || value > max) {
            // The user's text goes in last, since a later arg() would take a "%1" inside it for a
            // place marker.
            refuse(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                       .arg(name)
                       .arg(min)
                       .arg(max)
                       .arg(m_parser.value(name)));
            return;
        }
        target = T(value);
    }

    // Starts from the target's current value, so when read() changes nothing, the last line writes
    // the same value back. Zero is allowed for all options read this way.
    void readMilliseconds(const QString& name, std::chrono::milliseconds& target) {
        int milliseconds = int(target.count());
        read(name, milliseconds, 0, kMaxMilliseconds);
        target = std::chrono::milliseconds(milliseconds);
    }

    template <typename T> void readName(const QString& name, T& target, const Names<T>& names) {
        if (!m_parser.isSet(name))
            return;
        // The comparison is exact and case-sensitive: "Plain" does not match "plain" and ends in
        // the refusal below.
        for (const auto& [text, value] : names) {
            if (m_parser.value(name) == QLatin1String(text)) {
                target = value;
                return;
            }
        }
        // Passing all the texts to one arg() call replaces the markers in a single pass, so a "%1"
        // typed by the user stays as it is.
        refuse(QStringLiteral("--%1 takes one of %2, not \"%3\"")
                   .arg(name, nameList(names), m_parser.value(name)));
    }

    // Comma-separated GPIB primary addresses.
    void readAddresses(const QString& name, std::vector<int>& target) {
        if (!m_parser.isSet(name))
            return;
        // value() yields only the last occurrence of a repeated flag, so "--listeners 12
        // --listeners 20" leaves just 20, unlike readList(), which goes through all of them.
        // Addresses in front of a bad one stay in `target`; that does no harm, because the refusal
        // makes parseSimArguments() drop the whole result.
        for (const QString& item : m_parser.value(name).split(QLatin1Char(','))) {
            bool ok = false;
            const int address = item.trimmed().toInt(&ok);
            if (!ok || address < kFirstBusAddress || address > kLastBusAddress) {
                refuse(QStringLiteral("--%1 takes addresses from %2 to %3 separated by commas, "
                                      "not \"%4\"")
                           .arg(name)
                           .arg(kFirstBusAddress)
                           .arg(kLastBusAddress)
                           .arg(m_parser.value(name)));
                return;
            }
            target.push_back(address);
        }
    }

    // Comma-separated items, each read by `item`; the flag may be given again.
    template <typename T>
    void readList(const QString& name, std::vector<T>& target, const QString& taken,
                  std::optional<T> (*item)(const QString&)) {
        // values() is empty for a flag that was not given, so no isSet() check is needed. Items of
        // repeated flags are appended in the order given.
        for (const QString& value : m_parser.values(name)) {
            for (const QString& text : value.split(QLatin1Char(','))) {
                const std::optional<T> read = item(text.trimmed());
                if (!read) {
                    // Quotes the whole value of this occurrence, not just the bad item, and ends
                    // the reading of this option, so each list draws at most one refusal.
                    refuse(QStringLiteral("--%1 takes %2, not \"%3\"").arg(name, taken, value));
                    return;
                }
                target.push_back(*read);
            }
        }
    }

    // Reports at once but does not stop the reading. The options after it are still checked, so a
    // single run can show several mistakes.
    void refuse(const QString& why) {
        complain(why);
        m_failed = true;
    }

    bool failed() const { return m_failed; }

private:
    // Held by reference: the parser must outlive this object.
    const QCommandLineParser& m_parser;
    // Once set it is never cleared, so asking failed() after the last option covers them all.
    bool m_failed = false;
};

// An entry with a third text takes a value, and that text names the value in the help; an entry
// without one is a switch that can only be set or not. An option has to be declared here as well
// as read below, because QCommandLineParser treats a name it does not know as not set and prints a
// warning. "help" is an ordinary entry, so parseSimArguments() itself decides what is printed and
// how the program ends.
QList<QCommandLineOption> optionList() {
    return {
        {QStringLiteral("help"), QStringLiteral("Show this help.")},
        {QStringLiteral("firmware"),
         QStringLiteral("The adapter's firmware: %1 (original). original, the one this program was "
                        "first written for, answers a bare "
                        "\"++fndl\" with "
                        "the instrument's address and hands over one reply per \"++read\"; "
                        "0.53 is the stock firmware 0.52.17 and later (\"++fndl all\" "
                        "searches, \"++auto 1\" reads after each command, reads wait out a read "
                        "time-out, a 64-byte input buffer); 0.51 is older stock firmware, "
                        "without \"++fndl\"; prologix is a Prologix GPIB-USB controller "
                        "(firmware 6.x) or a compatible (no search, \"++read\" until the "
                        "time-out, EOI or a character, settings saved to its EEPROM while "
                        "\"++savecfg\" is on).")
             .arg(nameList(kFirmwareNames)),
         QStringLiteral("NAME")},
        {QStringLiteral("latency"),
         QStringLiteral("Answer MS milliseconds after a command (%1; original firmware only: the "
                        "stock and Prologix firmware keep their own times).")
             .arg(kDefaultLatency.count()),
         QStringLiteral("MS")},
        {QStringLiteral("address"),
         QStringLiteral("The instrument's GPIB address, answered to a bare \"++fndl\" by the "
                        "original firmware (%1).")
             .arg(kDefaultGpibAddress),
         QStringLiteral("N")},
        {QStringLiteral("instrument-firmware"),
         QStringLiteral("Answer N to \"VN\" (%1).").arg(kDefaultFirmwareVersion),
         QStringLiteral("N")},
        {QStringLiteral("version-line"),
         QStringLiteral("Answer TEXT to \"++ver\" (by default the firmware's own; an AR488 "
                        "still answers its own to \"++ver real\")."),
         QStringLiteral("TEXT")},
        {QStringLiteral("unknown-command"),
         QStringLiteral("How the Prologix firmware meets a \"++\" command it does not know: %1 "
                        "(silent). unrecognized answers \"Unrecognized command\".")
             .arg(nameList(kUnknownCommandNames)),
         QStringLiteral("ANSWER")},
        {QStringLiteral("prologix-mode"),
         QStringLiteral("The \"++mode\" the Prologix firmware starts in: %1 (controller). A "
                        "device sends nothing to the bus and reads nothing until \"++mode 1\".")
             .arg(nameList(kPrologixModeNames)),
         QStringLiteral("MODE")},
        {QStringLiteral("eos"),
         QStringLiteral("The \"++eos\" the Prologix firmware starts with (0): what it appends "
                        "to a message for the instrument, 0 CR LF, 1 CR, 2 LF, 3 nothing. The "
                        "instrument takes a message only at its LF."),
         QStringLiteral("N")},
        {QStringLiteral("image"),
         QStringLiteral("Take the EEPROM from FILE (exactly %1 bytes).").arg(kImageSize),
         QStringLiteral("FILE")},
        {QStringLiteral("seed"),
         QStringLiteral("Generate the EEPROM from seed N (%1) instead of a file.")
             .arg(kDefaultSeed),
         QStringLiteral("N")},
        {QStringLiteral("instrument"),
         QStringLiteral("What the instrument sends when the stock or Prologix firmware reads "
                        "it again without a new command: %1 (repeat). repeat sends its last "
                        "message again, once has nothing, so the read waits out its time-out. "
                        "The original firmware hands each reply over once.")
             .arg(nameList(kSecondReadNames)),
         QStringLiteral("BEHAVIOUR")},
        {QStringLiteral("reply-delay-ms"),
         QStringLiteral("The instrument needs MS milliseconds after a command before it can "
                        "answer (0; stock and Prologix firmware)."),
         QStringLiteral("MS")},
        {QStringLiteral("listeners"),
         QStringLiteral("Other devices listening on the bus at these primary addresses, e.g. "
                        "12 or 12,20, found by \"++fndl all\" besides the instrument."),
         QStringLiteral("LIST")},
        {QStringLiteral("instrument-eoi"),
         QStringLiteral("The instrument asserts EOI with the last byte of its reply, which ends "
                        "the Prologix firmware's \"++read eoi\" and automatic read; without it "
                        "they wait out the read time-out.")},
        {QStringLiteral("absent"),
         QStringLiteral("No instrument on the bus: nothing answers \"VN\" or \"PE\"; with no "
                        "--listeners either, the stock and Prologix firmware's transfers wait "
                        "out their time-outs and the original firmware's \"++fndl\" answers "
                        "\"Transmit failed!\".")},
        {QStringLiteral("reply-shape"),
         QStringLiteral("Send EEPROM value replies in this shape: %1 (plain). The late line "
                        "end comes within the pass, the next-pass one in the next pass, split "
                        "cuts the reply in two --split-gap apart, two-replies sends the "
                        "previous address's value first, two-lines-cr and two-lines-lf cut it "
                        "in two lines, cut-until-version holds its rest until the answer to the "
                        "next \"++ver\".")
             .arg(nameList(kReplyShapeNames)),
         QStringLiteral("SHAPE")},
        {QStringLiteral("reply-shape-every"),
         QStringLiteral("Shape only every Nth EEPROM read (1)."), QStringLiteral("N")},
        {QStringLiteral("reply-shape-addresses"),
         QStringLiteral("Shape only the replies of these EEPROM addresses, e.g. F100,F200-F20F "
                        "(as the program prints them, or in decimal), every time they are "
                        "read; with --reply-shape-every, a read must satisfy both."),
         QStringLiteral("LIST")},
        {QStringLiteral("silent"), QStringLiteral("Fault: answer nothing at all.")},
        {QStringLiteral("chatter-ms"),
         QStringLiteral("Fault: be no adapter but a device that keeps talking, a line of a GPS "
                        "receiver every MS and never an answer."),
         QStringLiteral("MS")},
        {QStringLiteral("split"), QStringLiteral("Fault: send every answer in two parts.")},
        {QStringLiteral("split-gap"),
         QStringLiteral("Send the second part of a split answer MS later (%1).")
             .arg(kDefaultSplitGap.count()),
         QStringLiteral("MS")},
        {QStringLiteral("transmit-failed"),
         QStringLiteral("Fault: answer \"Transmit failed!\" to \"++fndl\" (original firmware).")},
        {QStringLiteral("drop-every"), QStringLiteral("Fault: answer every Nth read with nothing."),
         QStringLiteral("N")},
        {QStringLiteral("garbage-every"),
         QStringLiteral("Fault: answer every Nth read with \"ERR\"."), QStringLiteral("N")},
        {QStringLiteral("late-every"), QStringLiteral("Fault: answer every Nth read late."),
         QStringLiteral("N")},
        {QStringLiteral("late-ms"),
         QStringLiteral("How late a late answer is, in MS (%1).").arg(kDefaultLateDelay.count()),
         QStringLiteral("MS")},
        {QStringLiteral("late-overtaken"),
         QStringLiteral("Fault: later answers overtake a late one, instead of waiting behind it "
                        "on the line.")},
        {QStringLiteral("usb-delay-ms"),
         QStringLiteral("Everything the adapter sends reaches the line MS later, in order, as "
                        "from a USB-serial chip that holds bytes back (0)."),
         QStringLiteral("MS")},
        {QStringLiteral("shift-replies"),
         QStringLiteral("Fault: answer every EEPROM read with the byte of the address asked "
                        "before it, as a bench whose replies all come one address late.")},
        {QStringLiteral("lag-addresses"),
         QStringLiteral("Fault: answer the reads of these EEPROM addresses with the byte of "
                        "an address asked before, e.g. F100-F163 (as the program prints them, "
                        "or in decimal; single addresses or FIRST-LAST, separated by commas)."),
         QStringLiteral("LIST")},
        {QStringLiteral("lag-reads"),
         QStringLiteral("Fault: lag the EEPROM reads with these counts, e.g. 1-100,2200-2300 "
                        "(the first read is 1); with --lag-addresses, a read must be in both."),
         QStringLiteral("LIST")},
        {QStringLiteral("lag-by"),
         QStringLiteral("How far a lagged read lags: the byte of the address asked N asks "
                        "before, 1 or 2 (1). Repeated reads of one address count once. Needs "
                        "--lag-addresses or --lag-reads."),
         QStringLiteral("N")},
        {QStringLiteral("flip-within-ms"),
         QStringLiteral("Fault: answer an EEPROM address read again less than MS after its "
                        "last read with its byte inverted (255 - byte)."),
         QStringLiteral("MS")},
        {QStringLiteral("flaky"),
         QStringLiteral("Fault: the first N reads of the EEPROM address ADDRESS answer wrong "
                        "values, never one given before; ADDRESS:always, every read. Separated "
                        "by commas or given again, e.g. F123:3,F200:always."),
         QStringLiteral("ADDRESS:N")},
        {QStringLiteral("stop-after"), QStringLiteral("Fault: answer nothing after N reads."),
         QStringLiteral("N")},
        {QStringLiteral("reset-ms"),
         QStringLiteral("Fault: lose everything received in the first MS after the port opens, "
                        "as an Arduino does while its bootloader runs; the firmware's settings "
                        "return to their defaults."),
         QStringLiteral("MS")},
        {QStringLiteral("vanish-after"),
         QStringLiteral("Fault: close the pseudo-terminal after N reads."), QStringLiteral("N")},
        {QStringLiteral("flood-after"),
         QStringLiteral("Fault: send a flood of noise after N reads."), QStringLiteral("N")},
        {QStringLiteral("flood-bytes"),
         QStringLiteral("Size of the flood in bytes (%1).").arg(kDefaultFloodBytes),
         QStringLiteral("N")},
        {QStringLiteral("log"),
         QStringLiteral("Write one line per received chunk to FILE: milliseconds since start "
                        "with three decimals, a blank, the bytes with \\r \\n \\t \\\\ \\xNN "
                        "escapes."),
         QStringLiteral("FILE")},
        {QStringLiteral("link"),
         QStringLiteral("Make PATH a symbolic link to the device while running."),
         QStringLiteral("PATH")},
    };
}

// Collects into a local ReplyLag and hands it over only when a list says which reads lag. --lag-by
// alone selects no reads, so it is refused instead of being ignored.
void readLag(const QCommandLineParser& parser, ValueOptions& values,
             std::optional<ReplyLag>& target) {
    ReplyLag lag;
    values.read(QStringLiteral("lag-by"), lag.by, 1, kLongestLag);
    values.readList(QStringLiteral("lag-addresses"), lag.addresses, kAddressesTaken, addressRange);
    values.readList(QStringLiteral("lag-reads"), lag.reads, kReadsTaken, readRange);
    // Asks whether the flags were given, not whether the lists have entries: with "--lag-by 2
    // --lag-reads x" the list is empty after its refusal, and a test for entries would add a
    // misleading second complaint about --lag-by.
    if (parser.isSet(QStringLiteral("lag-addresses")) || parser.isSet(QStringLiteral("lag-reads")))
        target = lag;
    else if (parser.isSet(QStringLiteral("lag-by")))
        values.refuse(QStringLiteral("--lag-by goes with --lag-addresses or --lag-reads"));
}

// A cell named twice would leave it unclear how many of its reads are wrong.
void refuseFlakyTwice(const std::vector<FlakyCell>& cells, ValueOptions& values) {
    // Each cell is compared only with those behind it, which covers every pair once. Addresses are
    // compared as numbers, so "F123:3,61731:always" counts as the same cell twice. The first
    // duplicate found ends the search.
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
        const auto same = [&](const FlakyCell& other) { return other.address == cell->address; };
        if (std::any_of(std::next(cell), cells.end(), same)) {
            values.refuse(QStringLiteral("--flaky names %1 twice").arg(hexAddress(cell->address)));
            return;
        }
    }
}

// The options that read into the configuration.
void readConfig(const QCommandLineParser& parser, ValueOptions& values, SimConfig& config) {
    // Kept as qint64, the type in which read() compares, so that the limits of int can themselves
    // be used as bounds.
    constexpr qint64 kIntMin = std::numeric_limits<int>::min();
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    // The order of these reads sets the order of the complaints. Only refuseFlakyTwice() depends
    // on an earlier one: it needs the --flaky list already filled.
    values.readName(QStringLiteral("firmware"), config.adapterFirmware, kFirmwareNames);
    values.readName(QStringLiteral("instrument"), config.secondRead, kSecondReadNames);
    values.readName(QStringLiteral("reply-shape"), config.replyShape, kReplyShapeNames);
    values.readName(QStringLiteral("unknown-command"), config.unknownCommand, kUnknownCommandNames);
    values.readName(QStringLiteral("prologix-mode"), config.prologixMode, kPrologixModeNames);
    values.readMilliseconds(QStringLiteral("latency"), config.latency);
    values.readMilliseconds(QStringLiteral("reply-delay-ms"), config.replyDelay);
    values.readMilliseconds(QStringLiteral("split-gap"), config.splitGap);
    values.readMilliseconds(QStringLiteral("late-ms"), config.lateDelay);
    values.readMilliseconds(QStringLiteral("reset-ms"), config.resetOnOpen);
    values.readMilliseconds(QStringLiteral("usb-delay-ms"), config.usbDelay);
    values.readMilliseconds(QStringLiteral("chatter-ms"), config.chatterEvery);
    // Any int passes here and for --instrument-firmware, negative ones included, whereas
    // --listeners is held to 1 to 30.
    values.read(QStringLiteral("address"), config.gpibAddress, kIntMin, kIntMax);
    values.read(QStringLiteral("instrument-firmware"), config.firmwareVersion, kIntMin, kIntMax);
    // An interval starts at 1, which means every read; 0 would name no interval and is refused.
    values.read(QStringLiteral("reply-shape-every"), config.replyShapeEvery, 1, kIntMax);
    values.read(QStringLiteral("drop-every"), config.dropEvery, 1, kIntMax);
    values.read(QStringLiteral("garbage-every"), config.garbageEvery, 1, kIntMax);
    values.read(QStringLiteral("late-every"), config.lateEvery, 1, kIntMax);
    // Zero is accepted as a count for --stop-after and --vanish-after, while --flood-after starts
    // at 1.
    values.read(QStringLiteral("stop-after"), config.stopAfterReads, 0, kIntMax);
    values.read(QStringLiteral("vanish-after"), config.vanishAfterReads, 0, kIntMax);
    values.read(QStringLiteral("flood-after"), config.floodAfterReads, 1, kIntMax);
    values.read(QStringLiteral("flood-bytes"), config.floodBytes, 1, kMaxFloodBytes);
    values.read(QStringLiteral("eos"), config.eos, 0, kLastEos);
    values.readAddresses(QStringLiteral("listeners"), config.otherListeners);
    values.readList(QStringLiteral("reply-shape-addresses"), config.replyShapeAddresses,
                    kAddressesTaken, addressRange);
    values.readMilliseconds(QStringLiteral("flip-within-ms"), config.flipWithin);
    values.readList(QStringLiteral("flaky"), config.flakyCells, kFlakyTaken, flakyCell);
    refuseFlakyTwice(config.flakyCells, values);
    readLag(parser, values, config.lag);
    // The switch names the absence and the field the presence, hence the negation. Unlike the
    // options with values, the switches are assigned whether given or not, so they replace
    // whatever default the field had.
    config.instrumentPresent = !parser.isSet(QStringLiteral("absent"));
    config.silent = parser.isSet(QStringLiteral("silent"));
    config.splitAnswers = parser.isSet(QStringLiteral("split"));
    config.transmitFailed = parser.isSet(QStringLiteral("transmit-failed"));
    config.shiftReplies = parser.isSet(QStringLiteral("shift-replies"));
    config.lateOvertaken = parser.isSet(QStringLiteral("late-overtaken"));
    config.instrumentEoi = parser.isSet(QStringLiteral("instrument-eoi"));
    // toLocal8Bit() reverses the decoding done in parseSimArguments(), so the adapter's answer is
    // in the encoding the text was typed in.
    if (parser.isSet(QStringLiteral("version-line")))
        config.versionLine = parser.value(QStringLiteral("version-line")).toLocal8Bit();
}

// The EEPROM image from --image or --seed.
bool readImage(const QCommandLineParser& parser, QByteArray& image) {
    const bool fromFile = parser.isSet(QStringLiteral("image"));
    const bool fromSeed = parser.isSet(QStringLiteral("seed"));
    // Refused before anything is loaded, as neither option has precedence over the other.
    if (fromFile && fromSeed) {
        complain(QStringLiteral("--image and --seed exclude each other"));
        return false;
    }
    if (fromFile) {
        QString why;
        // `why` is filled for the complaint when the file cannot be used; `image` then ends up
        // empty and the caller gives up on the false returned.
        const auto loaded = loadImageFile(parser.value(QStringLiteral("image")), &why);
        if (!loaded)
            complain(why);
        image = loaded.value_or(QByteArray());
        return loaded.has_value();
    }
    quint64 seed = kDefaultSeed;
    if (fromSeed) {
        bool ok = false;
        // Read separately from ValueOptions::read(), whose qint64 ends at 9223372036854775807: a
        // seed may use the full unsigned range, up to 18446744073709551615.
        seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            complain(QStringLiteral("--seed takes a whole number from 0 to %1")
                         .arg(std::numeric_limits<quint64>::max()));
            return false;
        }
    }
    // Also reached when neither option is given, then with kDefaultSeed.
    image = generateImage(seed);
    return true;
}

} // namespace

// Goes to stderr, because the first line on stdout is where scripts expect the device name. The
// text is passed as an argument and not as the format, so a percent sign typed by the user is
// printed as it is.
void complain(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(text));
}

// An empty result means that the program should end with `exitCode`. The code alone does not tell
// the cases apart, since it is 0 both after the help and after a successful parse, so the caller
// has to test the result.
std::optional<SimArguments> parseSimArguments(int argc, char** argv, int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated GPIB adapter (AR488 or Prologix) with a Marconi 2955 behind it, on a\n"
        "pseudo-terminal.\n"
        "Prints the device to open as its first line, then runs until SIGINT or SIGTERM.\n"
        "SIGUSR1 sends the flood of noise, SIGUSR2 makes the adapter vanish.\n"
        "Counts of reads are of EEPROM reads: EEPROM values the adapter reads from the\n"
        "instrument and passes on."));
    parser.addOptions(optionList());

    QStringList arguments;
    // Starts at 0, because QCommandLineParser::parse() expects the program's name as the first
    // element and skips it.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Set to the failure code up front, so each refusal below can simply return; only the help and
    // the full success change it to 0.
    exitCode = 2;
    // parse() reports an error where process() would end the program itself, which leaves the
    // wording and the exit code to this function.
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return std::nullopt;
    }
    // Comes after the syntax check but before the values are looked at: "--help --eos 9" prints
    // the help and ends with 0, while "--help" next to an unknown option is still an error.
    if (parser.isSet(QStringLiteral("help"))) {
        QString help = parser.helpText();
        // helpText() puts this marker in the usage line when no QCoreApplication exists. Otherwise
        // nothing matches and the text stays as it is.
        help.replace(QStringLiteral("<executable_name>"), QLatin1String(kProgramName));
        help += QLatin1String(kExitCodesText);
        std::fputs(qPrintable(help), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    // Everything is given through options, so a stray word is an error; only the first one is
    // named.
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]));
        return std::nullopt;
    }

    SimArguments result;
    ValueOptions values(parser);
    readConfig(parser, values, result.config);
    // The order matters: after a refused value the image is not read at all, so readImage() adds
    // no complaint of its own. It reports its failures itself, and exitCode is still 2 at this
    // point.
    if (values.failed() || !readImage(parser, result.config.image))
        return std::nullopt;
    // value() returns an empty string for an option that was not given and has no default, so
    // neither path needs an isSet() check.
    result.logPath = parser.value(QStringLiteral("log"));
    result.linkPath = parser.value(QStringLiteral("link"));
    exitCode = 0;
    return result;
}

} // namespace sim
