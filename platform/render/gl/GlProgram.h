// Shader programs for both GL flavours: the sources are written once and the version line that
// tells desktop GL 3.3 from GLES 3.0 / WebGL2 goes in front.
#pragma once

#include <string>

#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"

namespace rw {

// The line (or lines) every shader of the flavour starts with.
const char* ShaderHeader(GlFlavor flavor);
// Compiles and links a vertex and a fragment shader; 0 with the reason (naming `what`) in `error`
// when the GL refuses them. The shaders themselves are freed either way.
GLuint BuildProgram(GlFlavor flavor, const char* vertex, const char* fragment, const char* what,
                    std::string& error);

}  // namespace rw
