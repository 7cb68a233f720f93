// The values last sent to the uniforms of one program, so a frame sends only those that changed:
// in a browser every uniform call crosses into the GPU process. A uniform's value belongs to its
// program and outlives switches to other programs, so one cache per program is exact, as long as
// every value of that program goes through it; a relinked or new program starts with a new cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rw {

class UniformCache {
public:
    // Whether `bytes` of `value` differ from what was last noted for the location (always for
    // one not yet noted); notes them either way. A negative location (not in the program) never
    // needs sending.
    bool Changed(int location, const void* value, std::size_t bytes);
    // Back to knowing nothing: the next value of every location is sent.
    void Forget();

private:
    std::unordered_map<int, std::vector<std::uint8_t>> sent_;
};

}  // namespace rw
