// A piece of an object: renderers, colliders, sources and behaviours all derive from this.
#pragma once

#include <memory>

#include "platform/TypeId.h"

namespace rw {

class GameObject;
class Transform;
class Component;

using ComponentCloner = std::unique_ptr<Component> (*)(const Component&);

class Component {
public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    TypeId typeId() const { return typeId_; }

protected:
    Component() = default;
    // Copies are made only when a template is instantiated; the copy gets its own owner.
    Component(const Component& other)
        : typeId_(other.typeId_), cloner_(other.cloner_), isBehaviour_(other.isBehaviour_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class GameObject;
    friend class Scene;
    friend class Behaviour;
    friend class TriggerWorld;
    GameObject* owner_ = nullptr;
    TypeId typeId_ = nullptr;
    ComponentCloner cloner_ = nullptr;
    bool isBehaviour_ = false;
    bool detached_ = false;  // its object is being destroyed; look-ups skip it
};

}  // namespace rw
