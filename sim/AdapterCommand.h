#pragma once

#include "Decimal.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

namespace sim {

// An adapter command line, such as "++addr 6": its first word and what
// follows the blank after it.
struct AdapterCommand {
    QByteArray word;
    QByteArray argument;
};

inline AdapterCommand splitCommand(const QByteArray& line) {
    const int blank = line.indexOf(' ');
    if (blank < 0)
        return {line, {}};
    return {line.left(blank), line.mid(blank + 1).trimmed()};
}

// Runs `command` if its word names an entry of `table` (each with its
// `command`, the member `value` of `settings` it sets, and its `min` and
// `max`): without an argument, the value goes to `answer(text)`; a value in
// range is taken and `taken(entry)` told; one out of range is ignored. False
// when the word names no setting.
template <typename Entry, std::size_t N, typename Settings, typename Answer, typename Taken>
bool runSetting(const Entry (&table)[N], Settings& settings, const AdapterCommand& command,
                Answer answer, Taken taken) {
    const auto entry = std::find_if(std::begin(table), std::end(table),
                                    [&](const Entry& e) { return command.word == e.command; });
    if (entry == std::end(table))
        return false;
    int& value = settings.*entry->value;
    if (command.argument.isEmpty()) {
        answer(QByteArray::number(value));
        return true;
    }
    const auto wanted = parseDecimal(command.argument);
    if (wanted && *wanted >= entry->min && *wanted <= entry->max) {
        value = *wanted;
        taken(*entry);
    }
    return true;
}

} // namespace sim
