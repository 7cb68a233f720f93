// A scene object: a name, a tag, an active switch, a transform and its components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Component.h"
#include "platform/Transform.h"

namespace rw {

class Scene;

// Shared by an object and every reference to it, so a reference can tell that its object is gone.
struct ObjectLife {
    GameObject* object = nullptr;
};

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return *scene_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Templates live outside the scene: never updated, never found, only copied.
    bool isTemplate() const { return isTemplate_; }
    // Destroyed, or to be destroyed at the end of this frame.
    bool isDestroyed() const { return destroyPending_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        component->typeId_ = TypeIdOf<T>();
        if constexpr (std::is_copy_constructible_v<T>)
            component->cloner_ = [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            };
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            ref.isBehaviour_ = true;
            ref.executionOrder_ = detail::ExecutionOrderOf<T>();
            ref.hooks_ = detail::HooksOf<T>();
        }
        Attach(std::move(component));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (c->typeId() == TypeIdOf<T>()) return static_cast<T*>(c.get());
        return nullptr;
    }
    // The first T on this object or any descendant, depth first.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* c = GetComponent<T>()) return c;
        for (Transform* child : transform_.children())
            if (T* c = child->gameObject().template GetComponentInChildren<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);

    Scene* scene_;
    std::string name_;
    std::string tag_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<ObjectLife> life_;
    std::uint64_t serial_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    bool destroyPending_ = false;
    bool survivesLoad_ = false;
};

// Shows or hides an object that may be missing: a scene value left unset is skipped.
void Show(GameObject* object, bool shown);
// Whether an object (or a component's object) that may be missing is shown: false for none.
bool IsShown(const GameObject* object);
bool IsShown(const Component* component);

// A reference to an object that may be destroyed while the reference is held. It reads as empty
// from the moment the object is marked for destruction.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* object) : life_(object ? object->life() : nullptr) {}  // NOLINT

    GameObject* get() const {
        GameObject* o = life_ ? life_->object : nullptr;
        return o && !o->isDestroyed() ? o : nullptr;
    }
    // The object even while it waits for the end-of-frame destruction; null once freed.
    GameObject* getEvenIfDestroying() const { return life_ ? life_->object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    bool operator==(const ObjectRef& o) const {
        return getEvenIfDestroying() == o.getEvenIfDestroying();
    }

private:
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace rw
