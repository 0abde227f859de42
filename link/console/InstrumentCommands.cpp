#include "InstrumentCommands.h"

#include "ImageComparison.h"
#include "ImageReaders.h"
#include "OutputFiles.h"

namespace console {

ExitCode runRead(ConsoleText& text, const ConsoleRequest& request,
                 const SessionRunner& runSession) {
    const OutputPlan plan = planOutputFiles(request.outputs);
    if (plan.failure) {
        text.note(plan.failure->message);
        return plan.failure->code;
    }
    const ReadOptions options{request.verifyTwice, request.gpibAddress, {}, request.quick};
    return runSession(options, [&text, &plan](const image::EepromImage& eepromImage) {
        warnOfNonBytes(text, eepromImage, plan.files);
        const OutputWrite written = writeOutputFiles(text, plan.files, eepromImage);
        if (written.saved == 0)
            keepRescueCopy(text, eepromImage);
        return written.code;
    });
}

ExitCode runProbe(const ConsoleRequest& request, const SessionRunner& runSession) {
    ReadOptions options;
    options.gpibAddress = request.gpibAddress;
    options.probe = true;
    // A probe hands no image over.
    return runSession(options, [](const image::EepromImage&) { return ExitCode::Success; });
}

ExitCode runVerify(ConsoleText& text, const ConsoleRequest& request,
                   const SessionRunner& runSession) {
    const QString& path = request.files.constFirst();
    const image::ImageReadResult saved = image::readImageFile(path);
    if (!saved.image) {
        text.note(saved.error.message());
        return ExitCode::NotAnImage;
    }
    const CompareBy by = compareByFor(image::formatFromPath(path), std::nullopt);
    // A difference is told only once the instrument has given its value twice.
    const AddressesToConfirm differing = [&saved, by](const image::EepromImage& read) {
        QList<qint32> addresses;
        for (const Difference& difference : imageDifferences(*saved.image, read, by))
            addresses.append(difference.address);
        return addresses;
    };
    // The file is compared with a proven image: a bench that lags the same
    // way as the one the file was read on would otherwise agree with it. The
    // quick read proves its own; the paced read is read twice and proven.
    const ReadOptions options{!request.quick, request.gpibAddress, differing, request.quick};
    return runSession(options, [&text, &saved, by](const image::EepromImage& read) {
        return reportDifferences(text, imageDifferences(*saved.image, read, by), by,
                                 QStringLiteral("file"), QStringLiteral("instrument"));
    });
}

} // namespace console
