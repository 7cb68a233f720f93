// A value's bits as another type of the same size: std::bit_cast, which the web build's C++
// library (Emscripten 3.1's libc++) does not have yet.
#pragma once

#include <cstring>
#include <type_traits>

namespace rw {

template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace rw
