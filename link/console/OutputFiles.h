#pragma once

#include "ConsoleText.h"
#include "EepromImage.h"
#include "ExitCode.h"
#include "ImageFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace console {

struct OutputFile {
    QString path;
    image::ImageFormat format;
};

struct OutputPlan {
    QList<OutputFile> files;
    // Why nothing may be read: a name that names no form, or a name twice
    // (usage errors), a name already taken, or a folder that takes no file.
    std::optional<CommandFailure> failure;
};

// The files a command will make, checked before anything is read: each takes
// its form from its extension, none may exist yet, and each one's folder must
// exist and take a new file.
OutputPlan planOutputFiles(const QStringList& paths);

// Says which values of the image are no bytes (0 to 255), and what the files
// make of them: BIN and HEX files hold their low bytes, CSV files the whole
// values. Nothing when every value is a byte.
void warnOfNonBytes(ConsoleText& text, const image::EepromImage& eepromImage,
                    const QList<OutputFile>& files);

struct OutputWrite {
    // The first failure's code, or Success.
    ExitCode code = ExitCode::Success;
    int saved = 0;
};

// Writes every file, each one created new; a failure does not keep the others
// from being written. Says on standard output which were saved.
OutputWrite writeOutputFiles(ConsoleText& text, const QList<OutputFile>& files,
                             const image::EepromImage& eepromImage);

// Where an image read from the instrument went to no file: a CSV file of it
// in the system's folder for temporary files, named with the time, so that a
// read of many minutes is not lost with the program's end. Says where, or
// that this failed too.
void keepRescueCopy(ConsoleText& text, const image::EepromImage& eepromImage);

} // namespace console
