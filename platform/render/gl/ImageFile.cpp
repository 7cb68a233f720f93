/*
 * Saves RGBA pixels as PNG and loads image files back into the same layout through stb, logging
 * the path on failure.
 */
#include "platform/render/gl/ImageFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/Log.h"

namespace rw {

bool WritePng(const std::string& path, const PixelImage& image) {
    // stb takes the dimensions on faith and would read past a shorter buffer; a 2x2 image needs
    // exactly 16 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        log::Error("cannot write ", path, ": the image is empty or its size is wrong");
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        log::Error("cannot write ", path);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, PixelImage& image) {
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb convert to RGBA; on failure `image` keeps its old contents.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        log::Error("cannot read ", path, ": ", stbi_failure_reason());
        return false;
    }
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace rw
