// libFuzzer target for the replay reader: whatever the bytes, DecodeReplay returns (true or false
// with a reason) without reading out of bounds, overflowing or running away with memory. Half the
// inputs get their checksum made right first, so the fuzzer reaches the fields behind it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size > 8 && (data[size - 1] & 1u)) {
        const std::uint32_t crc = rw::replay::Crc32({bytes.data(), bytes.size() - 4});
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    rw::replay::Journal journal;
    std::string error;
    if (rw::replay::DecodeReplay(bytes, journal, error)) {
        // What was read whole must write back to what decodes the same.
        rw::replay::Journal again;
        if (!rw::replay::DecodeReplay(rw::replay::EncodeReplay(journal), again, error))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
