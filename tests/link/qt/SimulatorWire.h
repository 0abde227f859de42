#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace guitest {

// Every byte the simulator received, in order, read back from its chunk log
// (one line per chunk: a time stamp, a blank, the chunk's bytes escaped).
QByteArray bytesInChunkLog(const QString& path);
// The same once there are at least `size` of them, running the event loop
// meanwhile; what there is after `patience` otherwise.
QByteArray bytesInChunkLogOfAtLeast(const QString& path, qsizetype size,
                                    std::chrono::milliseconds patience);

} // namespace guitest
