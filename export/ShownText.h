#pragma once

#include <QByteArray>
#include <QString>

namespace image {

// A piece of a file as an error message quotes it: in single quotes, printable ASCII as it is,
// any other byte as \xNN, cut after 60 bytes, so that the message stays one readable line.
QString shownText(const QByteArray& bytes);

} // namespace image
