// The 3-2-1 countdown shown while a revived ball is untouchable.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Sequence.h"

namespace rw {

class Registry;

class Text;

class CounterText : public Behaviour {
public:
    Text* text = nullptr;

    void Start() override;
    // A new countdown; the caller runs it as one of its own sequences.
    Sequence CountDown();
};

// CounterText's fields and operations, for the snapshot and the script.
void RegisterCounterText(Registry& registry);

}  // namespace rw
