#include "OutputFiles.h"

#include "AddressText.h"
#include "ImageFileWrite.h"
#include "ImageFormat.h"
#include "NewFileWrite.h"
#include "SaveErrorTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace console {

namespace {

// Anything with that name: a file, a folder, a link even if it leads nowhere.
bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

CommandFailure usage(const QString& message) {
    return {ExitCode::Usage, message};
}

// The same file, however it is named: through a link to its folder, or with
// "." and ".." in the way.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(folder).filePath(info.fileName());
}

// Room for a file on its file system's blocks, beside its bytes.
constexpr qint64 kBlockRoom = 4096;

// Whether `file` can be made as planned, so that a read of many minutes is
// not thrown away at its end: its folder is there and is a folder, a file of
// exactly its name can be made there (made and removed again at once: it was
// not there), and its file system has room for it. Nothing when it can; what
// is wrong when not.
std::optional<CommandFailure> cannotBeMade(const OutputFile& file) {
    const QString folder = QFileInfo(file.path).absolutePath();
    const QFileInfo info(folder);
    const auto refuse = [&file](const QString& why) {
        return CommandFailure{ExitCode::SaveFailed, file.path + QStringLiteral(": ") + why};
    };
    if (!info.exists())
        return refuse(QStringLiteral("the folder %1 does not exist.").arg(folder));
    if (!info.isDir())
        return refuse(QStringLiteral("%1 is no folder.").arg(folder));
    const image::WriteResult made =
        image::writeNewFile(file.path, QByteArray(), image::WriteRequests::UntilDone);
    if (made.status == image::WriteStatus::AlreadyExists)
        return CommandFailure{ExitCode::FileExists,
                              file.path + QStringLiteral(": ") + image::kFileExistsText};
    if (made.status != image::WriteStatus::Written)
        return refuse(QStringLiteral("no file of this name can be made there: %1.")
                          .arg(image::systemErrorDescription(made.systemError)));
    QFile::remove(file.path);
    // The longest form of the file: every value three digits, as 999 is.
    const qint64 needed =
        image::fileContent(file.format, image::filledImage(image::kMissingValue)).size() +
        kBlockRoom;
    const qint64 free = QStorageInfo(folder).bytesAvailable();
    if (free >= 0 && free < needed)
        return refuse(QStringLiteral("the disk of %1 has %2 bytes free, and the file needs %3.")
                          .arg(folder)
                          .arg(free)
                          .arg(needed));
    return std::nullopt;
}

// Enough addresses to find them in the CSV file; the count says how many more.
constexpr qsizetype kAddressesShown = 8;

QString addressesText(const QList<qint32>& addresses) {
    QStringList texts;
    for (qint32 address : addresses.first(std::min(addresses.size(), kAddressesShown)))
        texts.append(image::addressText(address));
    if (addresses.size() > kAddressesShown)
        texts.append(QStringLiteral("%1 more").arg(addresses.size() - kAddressesShown));
    return texts.join(QStringLiteral(", "));
}

} // namespace

OutputPlan planOutputFiles(const QStringList& paths) {
    OutputPlan plan;
    QStringList seen;
    for (const QString& path : paths) {
        const std::optional<image::ImageFormat> format = image::formatFromPath(path);
        if (!format) {
            plan.failure = usage(QStringLiteral("%1: the name must end in .bin, .hex or .csv, "
                                                "which names the file's form.")
                                     .arg(path));
            return plan;
        }
        const QString key = fileKey(path);
        if (seen.contains(key)) {
            plan.failure = usage(QStringLiteral("%1 is named twice.").arg(path));
            return plan;
        }
        seen.append(key);
        plan.files.append({path, *format});
    }
    for (const OutputFile& file : plan.files) {
        if (nameTaken(file.path)) {
            plan.failure = CommandFailure{ExitCode::FileExists, file.path + QStringLiteral(": ") +
                                                                    image::kFileExistsText};
            return plan;
        }
        if (const std::optional<CommandFailure> refused = cannotBeMade(file)) {
            plan.failure = refused;
            return plan;
        }
    }
    return plan;
}

void warnOfNonBytes(ConsoleText& text, const image::EepromImage& eepromImage,
                    const QList<OutputFile>& files) {
    const QList<qint32> addresses = image::nonByteAddresses(eepromImage);
    if (addresses.isEmpty())
        return;
    QStringList narrowing;
    for (const OutputFile& file : files) {
        if (file.format != image::ImageFormat::Csv)
            narrowing.append(file.path);
    }
    const QString what =
        narrowing.isEmpty() ? QStringLiteral("the CSV file keeps them whole")
                            : narrowing.join(QStringLiteral(" and ")) +
                                  (narrowing.size() == 1 ? QStringLiteral(" holds their low bytes")
                                                         : QStringLiteral(" hold their low bytes"));
    text.note(QStringLiteral("%1 of the values are no bytes (0 to 255), at %2: %3.")
                  .arg(addresses.size())
                  .arg(addressesText(addresses), what));
}

OutputWrite writeOutputFiles(ConsoleText& text, const QList<OutputFile>& files,
                             const image::EepromImage& eepromImage) {
    std::optional<ExitCode> firstFailure;
    OutputWrite outcome;
    for (const OutputFile& file : files) {
        // The program ends once it has written: a short write is written on,
        // not reported.
        const image::ImageFileWrite write = image::writeImageFile(
            file.path, file.format, eepromImage, image::WriteRequests::UntilDone);
        if (write.whole) {
            text.result(QStringLiteral("Saved ") + file.path);
            ++outcome.saved;
            continue;
        }
        text.note(file.path + QStringLiteral(": ") + write.text);
        if (!firstFailure)
            firstFailure = write.status == image::WriteStatus::AlreadyExists ? ExitCode::FileExists
                                                                             : ExitCode::SaveFailed;
    }
    outcome.code = firstFailure.value_or(ExitCode::Success);
    return outcome;
}

void keepRescueCopy(ConsoleText& text, const image::EepromImage& eepromImage) {
    // Qt gives no folder at all for a TMPDIR that is not there: the copy
    // would land in the working folder.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir()) {
        text.note(QStringLiteral("The image read could not be kept: the folder for temporary files "
                                 "(TMPDIR=%1) is not there.")
                      .arg(qEnvironmentVariable("TMPDIR")));
        return;
    }
    const QString stem =
        QDir(QFileInfo(temporary).absoluteFilePath())
            .filePath(QStringLiteral("marconi-eeprom-rescue-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // Another rescue in the same second takes the next number.
    constexpr int kMostTries = 100;
    for (int attempt = 1; attempt <= kMostTries; ++attempt) {
        const QString path = attempt == 1 ? stem + QStringLiteral(".csv")
                                          : QStringLiteral("%1-%2.csv").arg(stem).arg(attempt);
        const image::ImageFileWrite write = image::writeImageFile(
            path, image::ImageFormat::Csv, eepromImage, image::WriteRequests::UntilDone);
        if (write.whole) {
            text.note(QStringLiteral("The image read is kept in %1.").arg(path));
            return;
        }
        if (write.status != image::WriteStatus::AlreadyExists) {
            text.note(QStringLiteral("The image read could not be kept in %1 either: %2")
                          .arg(path, write.text));
            return;
        }
    }
    text.note(QStringLiteral("The image read could not be kept: every name for it in %1 is taken.")
                  .arg(QDir::tempPath()));
}

} // namespace console
