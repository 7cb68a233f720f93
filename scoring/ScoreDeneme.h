// A test counter behind a button: counts its presses in this process and in the store.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Text;

class ScoreDeneme : public Behaviour {
public:
    // Shared by every instance and kept through scene loads.
    static inline std::int32_t score = 0;
    Text* scoreText = nullptr;

    void IncrementScore();
};

// ScoreDeneme's fields and operations, for the snapshot and the script.
void RegisterScoreDeneme(Registry& registry);

}  // namespace rw
