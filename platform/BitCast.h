// std::bit_cast, which the browser build's standard library (Emscripten 3.1's libc++) lacks.
#pragma once

#include <cstring>

namespace rw {

template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace rw
