#pragma once

#include "EepromImage.h"

#include <QByteArray>
#include <QList>

// Image files made by hand, to be read back: Intel HEX records with their checksums worked out
// here, independently of our writer, and whole text files edited line by line.

// Every byte value eight times, in an order given by the seed: an image that each of the three
// files holds whole.
image::EepromImage shuffledBytes(unsigned seed);

// One record line: ":", then count, address, type, data and checksum in upper-case hex.
QByteArray hexRecord(int address, int type, const QByteArray& data);
// bytes as data records of recordLength bytes (the last one shorter where it does not divide
// evenly) at offsets from 0, then the end record; every line ends in CR LF.
QByteArray hexFile(const QByteArray& bytes, int recordLength);

// The lines of a text file that ends in CR LF, without their line ends.
QList<QByteArray> textLines(const QByteArray& content);
// Each line followed by CR LF.
QByteArray joinedLines(const QList<QByteArray>& lines);
// Edits by 1-based line number: text takes the line's place, or goes in before it.
QList<QByteArray> replacedLine(QList<QByteArray> lines, int number, const QByteArray& text);
QList<QByteArray> insertedLine(QList<QByteArray> lines, int number, const QByteArray& text);
QList<QByteArray> removedLine(QList<QByteArray> lines, int number);
