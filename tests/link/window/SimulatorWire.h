#pragma once

#include <QByteArray>
#include <QString>

namespace guitest {

// Every byte the simulator received, in order, read back from its chunk log
// (one line per chunk: a time stamp, a blank, the chunk's bytes escaped).
QByteArray bytesInChunkLog(const QString& path);

} // namespace guitest
