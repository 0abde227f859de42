// Arbitrary bytes taken as a BIN file; see ImageReadBack.h for what is checked.
#include "ImageReadBack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return checkImageReadBack(image::ImageFormat::Bin, data, size);
}
