#pragma once

#include <QByteArray>
#include <QtGlobal>

// A received block as one reply: its bytes with every CR and LF removed,
// wherever they stand.
QByteArray BlockText(const char* data, quint32 size);
