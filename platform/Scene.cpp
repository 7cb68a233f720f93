/*
 * Keeps the scene's objects alive and decides when their behaviours' hooks run. An attached
 * component is indexed by type at once, but a behaviour waits in pendingMerge_ until MergePending
 * sorts it into the phase lists, and in pendingStart_ until RunPendingStarts calls Start. Destroy
 * only marks and queues; FlushDestroyed runs the tear-down hooks, drops the raw pointers from the
 * lists and then frees the objects. While building_ is set, hooks are held back, and EndBuild or
 * WakeObjects runs them once the tree is whole. Templates live in their own list, outside the type
 * index and the hooks.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Interpolation.h"
#include "platform/Log.h"
#include "platform/physics/Colliders.h"

namespace rw {

bool Scene::RunsBefore(const Behaviour* a, const Behaviour* b) {
    if (a->executionOrder() != b->executionOrder())
        return a->executionOrder() < b->executionOrder();
    // Serials are unique, so two behaviours never tie and the order is the same on each run.
    return a->serial_ < b->serial_;
}

Scene::Scene(Engine& engine) : engine_(&engine) {}

Scene::~Scene() {
    // Tear-down hooks are not run when the whole engine goes away; objects just free.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (auto* collider = dynamic_cast<Collider*>(c.get()))
                engine_->triggers().Remove(*collider);
    objects_.clear();
    templates_.clear();
}

GameObject& Scene::NewObject(std::string name, Transform* parent, bool asTemplate) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    ref.serial_ = nextSerial_++;
    ref.isTemplate_ = asTemplate;
    if (asTemplate)
        templates_.push_back(std::move(object));
    else
        objects_.push_back(std::move(object));
    if (parent) ref.transform().SetParent(parent, false);
    // Set directly rather than through RefreshActive: nothing is attached yet that would need a
    // hook.
    ref.activeInHierarchy_ = !asTemplate && (!parent || parent->gameObject().activeInHierarchy());
    return ref;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    bool asTemplate = parent && parent->gameObject().isTemplate();
    return NewObject(std::move(name), parent, asTemplate);
}

GameObject& Scene::CreateTemplate(std::string name) {
    return NewObject(std::move(name), nullptr, true);
}

void Scene::OnAttached(GameObject& object, Component& component) {
    // Components of a template stay unregistered, so look-ups, triggers and phases do not meet
    // them; their copies are registered when CloneTree attaches them.
    if (object.isTemplate()) return;
    byType_[component.typeId()].push_back(&component);
    if (auto* collider = dynamic_cast<Collider*>(&component)) engine_->triggers().Add(*collider);
    if (dynamic_cast<Interpolated*>(&component)) engine_->interpolation().Add(object.transform());
    if (!component.isBehaviour_) return;
    auto& b = static_cast<Behaviour&>(component);
    b.serial_ = nextSerial_++;
    // Not put into the phase lists here, because a hook may attach a behaviour while ForEach is
    // walking one of them.
    pendingMerge_.push_back(&b);
    if (building_) return;
    if (object.activeInHierarchy()) Activate(b);
}

// Copies name, tag, own active flag, local pose and components, parents before children. The mark
// for surviving a load is not carried over. Callers set building_ first, so that Attach wakes
// nothing in a half-built tree.
GameObject& Scene::CloneTree(const GameObject& src, Transform* parent,
                             std::vector<GameObject*>& made) {
    GameObject& copy = NewObject(src.name(), parent, false);
    copy.tag_ = src.tag_;
    copy.activeSelf_ = src.activeSelf_;
    copy.activeInHierarchy_ =
        src.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy());
    Transform& t = copy.transform();
    t.SetLocalPosition(src.transform().localPosition());
    t.SetLocalRotation(src.transform().localRotation());
    t.SetLocalScale(src.transform().localScale());
    made.push_back(&copy);
    for (const auto& c : src.components_) {
        if (!c->cloner_) {
            log::Error("component of ", src.name(), " cannot be copied");
            continue;
        }
        copy.Attach(c->cloner_(*c));
    }
    for (Transform* child : src.transform().children()) CloneTree(child->gameObject(), &t, made);
    return copy;
}

void Scene::WakeObjects(const std::vector<GameObject*>& made) {
    // Inside a scene build the copies wait for EndBuild, which wakes them in execution order with
    // the rest.
    if (building_) return;
    // Attach held back the set-up of the copies' behaviours until the whole tree stood.
    for (GameObject* o : made) {
        // Checked at each object's turn, since the hooks of an earlier copy may have switched this
        // one off.
        if (!o->activeInHierarchy()) continue;
        for (auto& c : o->components_)
            if (c->isBehaviour_) Activate(static_cast<Behaviour&>(*c));
    }
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position) {
    return Instantiate(original, position, Quat::Identity());
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position, Quat rotation) {
    std::vector<GameObject*> made;
    // Restoring the old value, not false, keeps a copy made during a scene build from ending that
    // build early.
    bool wasBuilding = building_;
    building_ = true;
    GameObject& copy = CloneTree(original, nullptr, made);
    // The pose is set before WakeObjects, so Awake and OnEnable already see the final place. The
    // copy is a root, so local and world pose agree.
    copy.transform().SetLocalPosition(position);
    copy.transform().SetLocalRotation(rotation);
    building_ = wasBuilding;
    WakeObjects(made);
    return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, Transform& parent) {
    std::vector<GameObject*> made;
    bool wasBuilding = building_;
    building_ = true;
    GameObject& copy = CloneTree(original, &parent, made);
    building_ = wasBuilding;
    WakeObjects(made);
    return copy;
}

// Awake runs once in a behaviour's life; OnEnable runs each time it becomes active, paired with
// OnDisable through enableNotified_. One switched off and on before its Start is queued twice,
// which RunPendingStarts sorts out by started_.
void Scene::Activate(Behaviour& b) {
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
    }
    // Awake may have switched the object or the behaviour off again.
    if (b.enabled_ && b.gameObject().activeInHierarchy() && !b.enableNotified_ &&
        !b.gameObject().isDestroyed()) {
        b.enableNotified_ = true;
        b.OnEnable();
        if (!b.started_) pendingStart_.push_back(&b);
    }
}

void Scene::Deactivate(Behaviour& b) {
    if (!b.enableNotified_) return;
    // Cleared before the hook, so switching the object off again from within OnDisable does not
    // call it twice.
    b.enableNotified_ = false;
    b.OnDisable();
}

void Scene::RefreshActive(GameObject& object) {
    Transform* parent = object.transform().parent();
    bool now = !object.isTemplate() && object.activeSelf_ &&
               (!parent || parent->gameObject().activeInHierarchy());
    // Children depend on this flag and their own, so an unchanged result ends the walk here.
    if (now == object.activeInHierarchy_) return;
    object.activeInHierarchy_ = now;
    // Nothing here starts the sequences again when the object comes back.
    if (!now) engine_->sequences().StopAll(&object);
    if (!building_) {
        for (auto& c : object.components_) {
            if (!c->isBehaviour_) continue;
            auto& b = static_cast<Behaviour&>(*c);
            if (now)
                Activate(b);
            else
                Deactivate(b);
        }
    }
    // Copy: hooks may re-parent children.
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) RefreshActive(child->gameObject());
}

// The whole tree is marked at once, so look-ups and further steps skip it within the same frame.
// Only the top object is queued, because Teardown walks down to the children itself.
void Scene::Destroy(GameObject& object) {
    if (object.destroyPending_ || object.isTemplate()) return;
    struct Mark {
        static void Run(GameObject& o) {
            o.destroyPending_ = true;
            for (Transform* c : o.transform().children()) Run(c->gameObject());
        }
    };
    Mark::Run(object);
    destroyQueue_.push_back(&object);
}

void Scene::DontDestroyOnLoad(GameObject& object) {
    // Unload reads the mark on root objects only, so on a child it would have no effect.
    if (object.transform().parent()) {
        log::Error("only a root object can outlive a scene load: ", object.name());
        return;
    }
    object.survivesLoad_ = true;
}

// Children go first, so a parent's OnDestroy runs after theirs. The objects still exist
// throughout; FlushDestroyed frees them later.
void Scene::Teardown(GameObject& object) {
    for (Transform* child : object.transform().children()) Teardown(child->gameObject());
    engine_->sequences().StopAll(&object);
    for (auto& c : object.components_) {
        // FlushDestroyed later uses this flag to find the pointers it must drop.
        c->detached_ = true;
        if (auto* collider = dynamic_cast<Collider*>(c.get()))
            engine_->triggers().Remove(*collider);
        if (dynamic_cast<Interpolated*>(c.get()))
            engine_->interpolation().Remove(object.transform());
        if (!c->isBehaviour_) continue;
        auto& b = static_cast<Behaviour&>(*c);
        Deactivate(b);
        // A behaviour that never became active had no Awake and so gets no OnDestroy.
        if (b.awoken_) b.OnDestroy();
    }
}

void Scene::FlushDestroyed() {
    if (destroyQueue_.empty()) return;
    // Tear-down hooks may destroy more objects; keep going until none are left.
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> batch;
        // Swapped out so that a Destroy called from a hook fills a fresh queue instead of growing
        // the one being walked.
        batch.swap(destroyQueue_);
        for (GameObject* o : batch) {
            Teardown(*o);
            // Unlinking keeps a surviving parent from holding a freed child. It also prevents a
            // second tear-down when a child and then its parent were destroyed in one frame: the
            // child has left the tree before the parent's turn.
            o->transform().SetParent(nullptr, true);
        }
    }
    auto detached = [](const Component* c) { return c->detached_; };
    auto detachedB = [](const Behaviour* b) { return b->detached_; };
    // The lists must be purged before objects_, since the tests read detached_ from components
    // that the last step frees.
    for (auto& [type, list] : byType_) std::erase_if(list, detached);
    std::erase_if(all_, detachedB);
    std::erase_if(fixedUpdaters_, detachedB);
    std::erase_if(updaters_, detachedB);
    std::erase_if(lateUpdaters_, detachedB);
    std::erase_if(guiDrawers_, detachedB);
    std::erase_if(pendingStart_, detachedB);
    std::erase_if(pendingMerge_, detachedB);
    std::erase_if(objects_,
                  [](const std::unique_ptr<GameObject>& o) { return o->destroyPending_; });
}

namespace {
bool Findable(const GameObject& o, bool includeInactive) {
    return !o.isDestroyed() && (includeInactive || o.activeInHierarchy());
}
}  // namespace

GameObject* Scene::FindWithTag(std::string_view tag, bool includeInactive) const {
    for (const auto& o : objects_)
        if (o->tag() == tag && Findable(*o, includeInactive)) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag,
                                                       bool includeInactive) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag() == tag && Findable(*o, includeInactive)) out.push_back(o.get());
    return out;
}

GameObject* Scene::Find(std::string_view name, bool includeInactive) const {
    for (const auto& o : objects_)
        if (o->name() == name && Findable(*o, includeInactive)) return o.get();
    return nullptr;
}

// The behaviour's own enabled flag is not considered: a disabled one on an active object is still
// found.
bool Scene::Visible(const Component& c, bool includeInactive) {
    if (c.detached_ || c.gameObject().isDestroyed()) return false;
    return includeInactive || c.gameObject().activeInHierarchy();
}

std::vector<Behaviour*> Scene::Behaviours() const {
    std::vector<Behaviour*> out = all_;
    // Behaviours not merged yet are included, so one attached a moment ago shows up too.
    out.insert(out.end(), pendingMerge_.begin(), pendingMerge_.end());
    std::sort(out.begin(), out.end(), RunsBefore);
    std::erase_if(out, [](const Behaviour* b) { return b->detached_; });
    return out;
}

void Scene::MergePending() {
    if (pendingMerge_.empty()) return;
    auto insert = [&](std::vector<Behaviour*>& list, Behaviour* b) {
        // Inserting at the upper bound keeps the list sorted: with orders 0, 0, 5, a newer
        // behaviour of order 0 lands at index 2.
        list.insert(std::upper_bound(list.begin(), list.end(), b, RunsBefore), b);
    };
    for (Behaviour* b : pendingMerge_) {
        if (b->detached_) continue;
        insert(all_, b);
        if (b->hooks_ & kHookFixedUpdate) insert(fixedUpdaters_, b);
        // Settled once, at merging. In a simulation-only engine such a behaviour gets no Update or
        // LateUpdate, but its FixedUpdate and OnGUI entries are unaffected.
        const bool shown = !(b->hooks_ & kHookOnlyShows) || !engine_->simulationOnly();
        if ((b->hooks_ & kHookUpdate) && shown) insert(updaters_, b);
        if ((b->hooks_ & kHookLateUpdate) && shown) insert(lateUpdaters_, b);
        if (b->hooks_ & kHookOnGUI) insert(guiDrawers_, b);
    }
    pendingMerge_.clear();
}

void Scene::RunPendingStarts() {
    MergePending();
    if (pendingStart_.empty()) return;
    // Starts may create objects whose own starts then run in this same pass.
    while (!pendingStart_.empty()) {
        std::vector<Behaviour*> batch;
        // Starts queued by the hooks below go into the emptied list and form the next batch,
        // sorted among themselves.
        batch.swap(pendingStart_);
        std::stable_sort(batch.begin(), batch.end(), RunsBefore);
        for (Behaviour* b : batch) {
            // Catches a behaviour queued twice, and one torn down since it was queued.
            if (b->started_ || b->detached_) continue;
            if (!b->isActiveAndEnabled()) continue;  // starts when it is next enabled
            b->started_ = true;
            b->Start();
        }
        MergePending();
    }
}

// Lists keep behaviours whatever their state, and the state is tested at each one's turn. One
// switched off by an earlier hook in the same pass is therefore skipped, and none is stepped
// before its Start.
template <class Fn>
void Scene::ForEach(std::vector<Behaviour*>& list, Fn&& fn) {
    // Index loop: hooks never insert into these lists (new behaviours wait in pendingMerge_).
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        // An object marked for destruction gets no more steps, even within the frame.
        if (b->started_ && b->enableNotified_ && !b->detached_ && !b->gameObject().isDestroyed())
            fn(*b);
    }
}

void Scene::FixedUpdate() {
    ForEach(fixedUpdaters_, [](Behaviour& b) { b.FixedUpdate(); });
}

void Scene::DispatchTrigger(Behaviour& b, GameObject& other, bool enter) {
    // Unlike ForEach this does not ask for started_, so a trigger call can come before Start.
    if (!b.enableNotified_ || b.detached_ || b.gameObject().isDestroyed()) return;
    if (enter)
        b.OnTriggerEnter(other);
    else
        b.OnTriggerStay(other);
}

void Scene::Update() {
    ForEach(updaters_, [](Behaviour& b) { b.Update(); });
}

void Scene::LateUpdate() {
    ForEach(lateUpdaters_, [](Behaviour& b) { b.LateUpdate(); });
}

void Scene::OnGUI() {
    ForEach(guiDrawers_, [](Behaviour& b) { b.OnGUI(); });
}

void Scene::Unload() {
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->survivesLoad_) Destroy(*o);
    // Flushed at once rather than at the end of the frame, and before the templates go, so
    // tear-down hooks run while these still exist.
    FlushDestroyed();
    templates_.clear();
}

void Scene::BeginBuild() {
    building_ = true;
}

void Scene::EndBuild() {
    // Cleared before any hook runs: a behaviour attached by an Awake below is not in the copied
    // order, so OnAttached has to activate it directly.
    building_ = false;
    // Set-up in execution order across the whole scene: Awake then OnEnable for each behaviour.
    MergePending();
    std::vector<Behaviour*> order = all_;
    // Survivors of a load, and behaviours an earlier hook already woke, are passed over. One that
    // is inactive at its turn gets its Awake from RefreshActive when its object is first switched
    // on.
    for (Behaviour* b : order)
        if (!b->awoken_ && !b->detached_ && b->gameObject().activeInHierarchy()) Activate(*b);
}

}  // namespace rw
