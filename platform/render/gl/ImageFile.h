// Pixels read back from the renderer, and PNG files of them (screenshots, golden images).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rw {

// 8-bit RGBA, top row first.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
};

// False (and logged) when the file cannot be written or read.
bool WritePng(const std::string& path, const PixelImage& image);
bool ReadPng(const std::string& path, PixelImage& image);

}  // namespace rw
