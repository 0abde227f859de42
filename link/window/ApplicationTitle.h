#pragma once

#include <QString>

// The title the program shows on its message boxes, taken from the file name
// of the executable: without its folder, cut before its first ".", and every
// character after the first in lower case ("/usr/bin/Marconi.Tool" gives
// "Marconi").
QString applicationTitle(const QString& executablePath);
