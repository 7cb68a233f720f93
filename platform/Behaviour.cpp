/*
 * Turns a behaviour on or off and gives it short paths to the engine's services. Each path runs
 * through the owning object to its scene and on to the engine.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace rw {

void Behaviour::SetEnabled(bool enabled) {
    // A repeated call ends here, so the scene hears of each change once.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    GameObject& o = gameObject();
    // Templates and detached behaviours only store the flag.
    if (o.isTemplate() || detached_) return;
    Scene& s = o.scene();
    // Under an inactive parent, enabling only stores the flag, while disabling is passed on
    // regardless.
    if (enabled && o.activeInHierarchy())
        s.Activate(*this);
    else if (!enabled)
        s.Deactivate(*this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject().activeInHierarchy() && !gameObject().isDestroyed();
}

Scene& Behaviour::scene() const {
    return gameObject().scene();
}
Engine& Behaviour::engine() const {
    return scene().engine();
}
const Time& Behaviour::time() const {
    return engine().time();
}
KeyValueStore& Behaviour::prefs() const {
    return engine().prefs();
}
Random& Behaviour::random() const {
    return engine().random();
}
Input& Behaviour::input() const {
    return engine().input();
}

SequenceId Behaviour::StartSequence(Sequence sequence) {
    return engine().sequences().Start(&gameObject(), std::move(sequence));
}

void Behaviour::StopSequence(SequenceId id) {
    engine().sequences().Stop(id);
}

// Sequences are kept by object, so those started by sibling behaviours end too.
void Behaviour::StopAllSequences() {
    engine().sequences().StopAll(&gameObject());
}

}  // namespace rw
