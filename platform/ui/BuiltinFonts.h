// The TrueType files compiled into the program (content/fonts/, turned into a source file by the
// build).
#pragma once

#include <vector>

#include "platform/ui/Widgets.h"

namespace rw {

std::vector<unsigned char> BuiltinFontData(FontStyle style);

}  // namespace rw
