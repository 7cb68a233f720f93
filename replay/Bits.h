// A value's bits as another type of the same size. std::bit_cast is missing from the browser
// build's C++ library, so the replay code copies the bytes itself.
#pragma once

#include <cstring>
#include <type_traits>

namespace rw::replay {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To BitsAs(const From& from) {
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace rw::replay
