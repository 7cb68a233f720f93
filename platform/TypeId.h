// A per-type identity without RTTI look-ups: the address of a static that each type gets once.
#pragma once

namespace rw {

using TypeId = const void*;

template <class T>
TypeId TypeIdOf() {
    static const char tag = 0;
    return &tag;
}

}  // namespace rw
