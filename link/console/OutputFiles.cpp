#include "OutputFiles.h"

#include "AddressText.h"
#include "ImageFileWrite.h"
#include "SaveErrorTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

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

// Whether a new file can be made beside `path`: its folder is there, is a
// folder, and takes a file. Nothing when it can; what is wrong when not. A
// probe file is made and removed again, so that a read of many minutes is not
// thrown away at its end for want of write permission.
std::optional<CommandFailure> folderRefuses(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QFileInfo info(folder);
    const auto refuse = [&path](const QString& why) {
        return CommandFailure{ExitCode::SaveFailed, path + QStringLiteral(": ") + why};
    };
    if (!info.exists())
        return refuse(QStringLiteral("the folder %1 does not exist.").arg(folder));
    if (!info.isDir())
        return refuse(QStringLiteral("%1 is no folder.").arg(folder));
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".marconi-eeprom-XXXXXX")));
    if (!probe.open())
        return refuse(QStringLiteral("no file can be made in the folder %1: %2.")
                          .arg(folder, image::trimmedDescription(probe.errorString())));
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
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (seen.contains(absolute)) {
            plan.failure = usage(QStringLiteral("%1 is named twice.").arg(path));
            return plan;
        }
        seen.append(absolute);
        plan.files.append({path, *format});
    }
    for (const OutputFile& file : plan.files) {
        if (nameTaken(file.path)) {
            plan.failure = CommandFailure{ExitCode::FileExists, file.path + QStringLiteral(": ") +
                                                                    image::kFileExistsText};
            return plan;
        }
        if (const std::optional<CommandFailure> refused = folderRefuses(file.path)) {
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

ExitCode writeOutputFiles(ConsoleText& text, const QList<OutputFile>& files,
                          const image::EepromImage& eepromImage) {
    std::optional<ExitCode> firstFailure;
    for (const OutputFile& file : files) {
        const image::ImageFileWrite write =
            image::writeImageFile(file.path, file.format, eepromImage);
        if (write.whole) {
            text.result(QStringLiteral("Saved ") + file.path);
            continue;
        }
        text.note(file.path + QStringLiteral(": ") + write.text);
        if (!firstFailure)
            firstFailure = write.status == image::WriteStatus::AlreadyExists ? ExitCode::FileExists
                                                                             : ExitCode::SaveFailed;
    }
    return firstFailure.value_or(ExitCode::Success);
}

} // namespace console
