#pragma once

#include <QByteArray>

#include <optional>

// The value a reply to an EEPROM read gives: the whole line an integer, no
// longer than any number the instrument can send. Nothing for anything else.
std::optional<qint32> valueOfReply(const QByteArray& reply);
