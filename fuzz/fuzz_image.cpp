// Image files through the texture loader's decoding step (the part before
// the upload, which needs GL): the input is the file "image" of an in-memory
// file table, loaded as enTextureLoad loads it. Nothing may crash, leak, or
// ask for memory out of proportion to what the file says it holds.

#include <SOIL/SOIL.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "texture/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = fuzz::SetUp();
    (void)ready;
    if (size > (1u << 20)) return 0;

    fuzz::SetFiles("\n@@ image\n" + std::string(reinterpret_cast<const char*>(data), size));
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = TextureDecodeFile("image", width, height, channels);
    if (pixels) {
        if (width <= 0 || height <= 0 || channels < 1 || channels > 4) __builtin_trap();
        // Every pixel is there to be uploaded.
        volatile unsigned char last = pixels[size_t(width) * size_t(height) * size_t(channels) - 1];
        (void)last;
        SOIL_free_image_data(pixels);
    }
    fuzz::Reset();
    return 0;
}
