#pragma once

#include <QString>

namespace image {

// The window's one file-save dialog, shared by the three save buttons. Its state lives for
// the whole run, so the next dialog opens where the last one left off.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;

    // One file type, "description|pattern", e.g. "Bin file|*.bin".
    QString Filter;
    // Added with a "." to a name typed without an extension.
    QString DefaultExt;
    // The folder the next Execute opens in.
    QString InitialDir;
    // Shown in the name field by the next Execute (empty: the field is empty); after a
    // confirmed Execute, the full path chosen.
    QString FileName;

    // Shows the dialog modally. True when the user confirmed a name (FileName holds it),
    // false when the user cancelled (FileName unchanged).
    virtual bool Execute() = 0;
};

} // namespace image
