// The objects of the loaded scene, the templates they are copied from, and the calls into their
// behaviours in the order the frame loop asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"

namespace rw {

class Engine;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }

    // A new object, at the root or under parent (local pose at the origin). Under a template it
    // becomes part of that template.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A new template root: a tree kept outside the scene and only copied.
    GameObject& CreateTemplate(std::string name);

    // A copy at a world position with no rotation, at the root.
    GameObject& Instantiate(const GameObject& original, Vec3 position);
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation);
    // A copy under parent that keeps the original's local pose.
    GameObject& Instantiate(const GameObject& original, Transform& parent);

    // Marks the object and its children; they are torn down at the end of the frame.
    void Destroy(GameObject& object);
    // Keeps a root object (and its children) through scene loads.
    void DontDestroyOnLoad(GameObject& object);

    // Look-ups skip templates and objects being destroyed; by default they also skip inactive ones.
    GameObject* FindWithTag(std::string_view tag, bool includeInactive = false) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag,
                                                    bool includeInactive = false) const;
    GameObject* Find(std::string_view name, bool includeInactive = false) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto it = byType_.find(TypeIdOf<T>());
        if (it == byType_.end()) return nullptr;
        for (Component* c : it->second)
            if (Visible(*c, includeInactive)) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        auto it = byType_.find(TypeIdOf<T>());
        if (it == byType_.end()) return out;
        for (Component* c : it->second)
            if (Visible(*c, includeInactive)) out.push_back(static_cast<T*>(c));
        return out;
    }
    // The same objects as FindObjectsOfType, visited in place without making a list: for the
    // per-frame passes. Nothing may add or remove a component of type T while it is walked.
    template <class T>
    class TypeRange {
    public:
        class iterator {
        public:
            T* operator*() const { return static_cast<T*>((*list_)[i_]); }
            iterator& operator++() {
                ++i_;
                Skip();
                return *this;
            }
            bool operator!=(const iterator& o) const { return i_ != o.i_; }

        private:
            friend class TypeRange;
            iterator(const std::vector<Component*>* list, std::size_t i, bool inactive)
                : list_(list), i_(i), inactive_(inactive) {
                Skip();
            }
            void Skip() {
                while (list_ && i_ < list_->size() && !Scene::Visible(*(*list_)[i_], inactive_))
                    ++i_;
            }
            const std::vector<Component*>* list_;
            std::size_t i_;
            bool inactive_;
        };
        iterator begin() const { return iterator(list_, 0, inactive_); }
        iterator end() const { return iterator(list_, list_ ? list_->size() : 0, inactive_); }

    private:
        friend class Scene;
        TypeRange(const std::vector<Component*>* list, bool inactive)
            : list_(list), inactive_(inactive) {}
        const std::vector<Component*>* list_;
        bool inactive_;
    };
    template <class T>
    TypeRange<T> EachOfType(bool includeInactive = false) const {
        auto it = byType_.find(TypeIdOf<T>());
        return TypeRange<T>(it == byType_.end() ? nullptr : &it->second, includeInactive);
    }

    // Every behaviour of the scene in execution order (for inspection).
    std::vector<Behaviour*> Behaviours() const;

    // The frame loop's phases.
    void RunPendingStarts();
    void FixedUpdate();
    void DispatchTrigger(Behaviour& b, GameObject& other, bool enter);
    void Update();
    void LateUpdate();
    void OnGUI();
    void FlushDestroyed();

    // Scene loading: tear down all but the survivors, then build with set-up calls held back
    // until the builder is done.
    void Unload();
    void BeginBuild();
    void EndBuild();

    std::size_t objectCount() const { return objects_.size(); }
    std::size_t templateCount() const { return templates_.size(); }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class GameObject;
    friend class Behaviour;
    void OnAttached(GameObject& object, Component& component);
    void RefreshActive(GameObject& object);
    GameObject& NewObject(std::string name, Transform* parent, bool asTemplate);
    GameObject& CloneTree(const GameObject& src, Transform* parent, std::vector<GameObject*>& made);
    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    void WakeObjects(const std::vector<GameObject*>& made);
    void Teardown(GameObject& object);
    void MergePending();
    static bool RunsBefore(const Behaviour* a, const Behaviour* b);
    static bool Visible(const Component& c, bool includeInactive);
    template <class Fn>
    void ForEach(std::vector<Behaviour*>& list, Fn&& fn);

    Engine* engine_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::unordered_map<TypeId, std::vector<Component*>> byType_;
    // Sorted by execution order, then creation.
    std::vector<Behaviour*> all_;
    std::vector<Behaviour*> fixedUpdaters_, updaters_, lateUpdaters_, guiDrawers_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<Behaviour*> pendingMerge_;
    std::vector<GameObject*> destroyQueue_;
    std::uint64_t nextSerial_ = 1;
    bool building_ = false;
};

}  // namespace rw
