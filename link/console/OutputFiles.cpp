#include "OutputFiles.h"

#include "ImageFileWrite.h"
#include "SaveErrorTexts.h"

#include <QDir>
#include <QFileInfo>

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
    }
    return plan;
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
