#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What the adapter's own answers mean. Pure functions of the text, with no
// line ends in it.
namespace adapter {

// The AR488 answers its version query with a line that names it.
bool namesAdapter(const QByteArray& text);
// A Prologix controller, or a compatible, names itself so ("Prologix
// GPIB-USB Controller version 6.107", "GPIB-USB Version 6.00"), in any case.
bool namesPrologix(const QByteArray& text);
// The adapter's answer from its name on, without what came before it on the
// line (a stray CR, bootloader noise) or the line end.
QByteArray adapterLine(const QByteArray& answer);

// What the adapter answered to a search.
enum class SearchAnswer {
    // Nobody took the bus's addressing: no device at all.
    TransmitFailed,
    // Stock firmware from 0.52.17 on wants an argument to "++fndl".
    MissingParameter,
    // Stock firmware before it has no search at all.
    Unrecognized,
    // Anything else: an address, perhaps.
    Other,
};
SearchAnswer searchAnswer(const QByteArray& text);

// A line of "++fndl all": "6", "6,12" or "6:96,12" gives the primary addresses
// of the listeners, each once, in the order given; an empty line gives none.
// Nothing when the line is no such list.
std::optional<QList<qint32>> listenerList(const QByteArray& line);

} // namespace adapter
