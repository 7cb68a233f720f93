// A component with game logic: the scene calls its hooks at set-up, every fixed step, every frame,
// on contacts and on tear-down.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/Component.h"
#include "platform/Sequence.h"

namespace rw {

class Engine;
class Scene;
class KeyValueStore;
class Random;
class Input;
struct Time;

// Which hooks a behaviour type overrides; the scene only calls a per-step hook on the types that
// have one, so thousands of coins without an Update cost nothing per frame.
enum HookBits : std::uint8_t {
    kHookFixedUpdate = 1 << 0,
    kHookUpdate = 1 << 1,
    kHookLateUpdate = 1 << 2,
    kHookOnGUI = 1 << 3,
    kHookTriggers = 1 << 4,
    // The type says (kOnlyShows) that its per-frame steps only change what is seen: an engine
    // that only simulates leaves them out.
    kHookOnlyShows = 1 << 5,
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Lower runs earlier, within every hook; equal orders run in creation order.
    int executionOrder() const { return executionOrder_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnTriggerEnter(GameObject& other) {}
    virtual void OnTriggerStay(GameObject& other) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    Scene& scene() const;
    Engine& engine() const;
    const Time& time() const;
    KeyValueStore& prefs() const;
    Random& random() const;
    Input& input() const;

    // Runs the sequence's first step now, then its later steps as their waits end. The sequence
    // belongs to this behaviour's object: deactivating or destroying the object ends it.
    SequenceId StartSequence(Sequence sequence);
    void StopSequence(SequenceId id);
    // Ends every sequence of this behaviour's object.
    void StopAllSequences();

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other)
        : Component(other),
          enabled_(other.enabled_),
          executionOrder_(other.executionOrder_),
          hooks_(other.hooks_) {}

private:
    friend class Scene;
    friend class GameObject;
    friend class TriggerWorld;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran and OnDisable has not
    int executionOrder_ = 0;
    std::uint8_t hooks_ = 0;
    std::uint64_t serial_ = 0;
};

namespace detail {

template <class T>
constexpr int ExecutionOrderOf() {
    if constexpr (requires { T::kExecutionOrder; })
        return T::kExecutionOrder;
    else
        return 0;
}

// A type overrides a hook when taking its address gives a member of some class other than
// Behaviour itself.
template <class T>
constexpr std::uint8_t HooksOf() {
    std::uint8_t bits = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
        bits |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) bits |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>)
        bits |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Behaviour::*)()>) bits |= kHookOnGUI;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Behaviour::*)(GameObject&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), void (Behaviour::*)(GameObject&)>)
        bits |= kHookTriggers;
    if constexpr (requires { T::kOnlyShows; })
        if (T::kOnlyShows) bits |= kHookOnlyShows;
    return bits;
}

}  // namespace detail

}  // namespace rw
