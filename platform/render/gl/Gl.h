// The GL entry points: libepoxy on the desktop (GL 3.3 core or GLES 3.0 contexts alike), the
// browser's WebGL2 through Emscripten's GLES 3 header.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
