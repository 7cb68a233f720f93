// Maths whose results are the same bits on every build: the desktop (GCC, glibc), the browser
// (Emscripten's libc, WebAssembly) and the server. The C library's sin, cos, atan2 and exp are
// not: each library rounds its last bit its own way, and a replay verified on another build
// would drift. These are built from + - * /, sqrt, floor and integer arithmetic only, which
// IEEE 754 fixes exactly, computed in double and rounded once to float: within 1 ulp of the true
// value (nearly always the correctly rounded one).
//
// The simulation (everything a fixed step runs) uses these; drawing, sound and the interface
// may use the C library.
//
// NaN results are one fixed quiet NaN, so even their bits agree.
#pragma once

#include <cstdint>

namespace rw::det {

float Sin(float x);
float Cos(float x);
float Tan(float x);
// The angle of (x, y) in [-pi, pi], with the C library's special cases (signed zeros,
// infinities).
float Atan2(float y, float x);
float Exp(float x);

// Float to integer without undefined behaviour: NaN gives 0 and values beyond the range give its
// nearest end. A plain cast of those is undefined in C++, and x86 and WebAssembly answer
// differently.
std::int32_t TruncToInt32(float x);
std::int64_t FloorToInt64(float x);

}  // namespace rw::det
