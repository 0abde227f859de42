#pragma once

#include "EepromImage.h"
#include "ImageFormat.h"
#include "NewFileWrite.h"

#include <QString>

namespace image {

// How saving the image to a file went, told in the save buttons' words.
struct ImageFileWrite {
    WriteStatus status = WriteStatus::Written;
    // Every byte is in the file, and the file is closed.
    bool whole = true;
    // A single write request took fewer bytes and the system said nothing
    // wrong: a notice rather than an error.
    bool cutShortSilently = false;
    // What went wrong, the final "." in place, and what became of the
    // incomplete file; empty for a whole file.
    QString text;
};

// Creates `path` as a new file holding the image in `format`. Nothing is ever
// overwritten, not even a file that appeared after the caller looked. A file
// that could not be written whole is removed again: a cut-off file that looks
// like a backup is worse than none, and the file is this write's own, so
// nobody else's is touched.
ImageFileWrite writeImageFile(const QString& path, ImageFormat format,
                              const EepromImage& eepromImage, WriteRequests requests);

// How the save buttons hand a form to the system: BIN in one request, whose
// short count the window reports as a notice while it keeps the image for
// another try; the other forms until every byte is taken. A command that ends
// once it has written keeps no image, so it writes every form until done.
WriteRequests saveButtonRequests(ImageFormat format);

} // namespace image
