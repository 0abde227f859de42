#pragma once

#include "EepromImage.h"

namespace image {

// The image the window shows and saves: its values, whether they are a
// completed read, and whether a file holds that read yet.
class ImageDocument {
public:
    ImageDocument() { m_values.fill(kStartupValue); }

    const EepromImage& values() const { return m_values; }
    EepromImage& values() { return m_values; }

    // A read starts: every entry is missing until its value comes.
    void startRead();
    // The read has a value at every address.
    void completeRead() { m_complete = true; }
    // A save has put the image in a file.
    void markSaved() { m_saved = m_complete; }

    // From the end of a read until the next one starts.
    bool complete() const { return m_complete; }
    // A completed read that no file holds yet.
    bool unsaved() const { return m_complete && !m_saved; }

private:
    EepromImage m_values{};
    bool m_complete = false;
    bool m_saved = false;
};

} // namespace image
