#pragma once

#include "EepromImage.h"
#include "ExitCode.h"
#include "ImageFormat.h"

#include <QString>

#include <optional>

namespace console {

// Creates `path` as a new file holding the image in `format`; nullopt once it
// is written. Nothing is ever overwritten, not even a file that appeared
// after the caller looked; a file that could not be written whole is removed
// again, and the failure says whether that worked. The failures speak the
// save buttons' words.
std::optional<CommandFailure> writeImageFile(const QString& path, image::ImageFormat format,
                                             const image::EepromImage& eepromImage);

} // namespace console
