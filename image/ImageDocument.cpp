/*
 * Resets the document for a new read, dropping the previous values.
 */
#include "ImageDocument.h"

namespace image {

void ImageDocument::startRead() {
    m_complete = false;
    m_saved = false;
    m_values.fill(kMissingValue);
}

} // namespace image
