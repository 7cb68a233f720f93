/*
 * Ties an object to its scene, its components and its transform, and publishes it through a shared
 * life record that ObjectRef reads. Destruction clears that record first, then unlinks the
 * transform from its children and its parent. Activation and attachment change the object's own
 * state before telling the scene.
 */
#include "platform/GameObject.h"

#include "platform/Scene.h"

namespace rw {

Transform& Component::transform() const {
    return owner_->transform();
}

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene),
      name_(std::move(name)),
      transform_(*this),
      life_(std::make_shared<ObjectLife>()) {
    life_->object = this;
}

GameObject::~GameObject() {
    life_->object = nullptr;
    // Children are freed in the same batch; drop the links so no transform points at freed memory.
    for (Transform* c : transform_.children()) c->parent_ = nullptr;
    transform_.children_.clear();
    if (Transform* p = transform_.parent()) {
        auto& siblings = p->children_;
        std::erase(siblings, &transform_);
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    scene_->RefreshActive(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    // Set before the scene hears of the component, since Component::transform() goes through
    // owner_. ref outlives the move below.
    ref.owner_ = this;
    components_.push_back(std::move(component));
    scene_->OnAttached(*this, ref);
}

void Show(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

bool IsShown(const GameObject* object) {
    return object && object->activeInHierarchy();
}

bool IsShown(const Component* component) {
    return component && IsShown(&component->gameObject());
}

}  // namespace rw
