#pragma once

#include "ImageFormat.h"

#include <cstddef>
#include <cstdint>

// The property the three reader fuzz targets check on arbitrary bytes taken as a file of the
// given form: a file that reads as an image, written again by our writer, reads as the same
// image; one that does not gets a one-line message naming the file and a line within it.
// Any difference aborts.
int checkImageReadBack(image::ImageFormat format, const std::uint8_t* data, std::size_t size);
