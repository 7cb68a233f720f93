// Finds which trigger volumes touch after each fixed step and tells the behaviours of both objects:
// OnTriggerEnter on the first step of a contact, OnTriggerStay on every step of it (the first one
// included).
//
// Standing colliders live in a uniform grid and are tested against each other once, when they
// appear; moving ones query the grid every step. On a track of thousands of coins and mines only
// the ball, the magnet volume and coins in flight cost anything per step.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace rw {

class Collider;
class GameObject;
class Scene;

class TriggerWorld {
public:
    explicit TriggerWorld(Scene& scene) : scene_(&scene) {}

    void Add(Collider& c);
    void Remove(Collider& c);
    void MovingChanged(Collider& c);
    void Step();

    std::size_t colliderCount() const { return entries_.size() - free_.size(); }
    std::size_t contactCount() const { return contacts_.size(); }

    // Grid cell edge: a few units, about the size of a lane, so the ball's query touches few cells.
    static constexpr float kCellSize = 4.0f;

private:
    struct Entry {
        Collider* collider = nullptr;
        std::uint32_t id = 0;  // never reused, so a contact never outlives its colliders
        Vec3 lo, hi;           // world bounds
        std::vector<std::uint64_t> cells;
        bool inGrid = false;
        bool pending = false;
    };
    struct Touch {
        std::uint64_t key;
        std::int32_t a, b;
    };

    static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b);
    void Bounds(Entry& e);
    bool Usable(const Entry& e) const;
    bool Overlap(const Entry& a, const Entry& b) const;
    void InsertInGrid(std::int32_t slot);
    void RemoveFromGrid(std::int32_t slot);
    template <class Fn>
    void ForCandidates(const Entry& e, Fn&& fn);
    void Dispatch(GameObject& self, GameObject& other, bool enter);
    // Whether a behaviour of the object wants to hear about contacts.
    static bool Listens(const GameObject& o);

    Scene* scene_;
    std::vector<Entry> entries_;
    std::vector<std::int32_t> free_;
    std::vector<std::int32_t> pending_;
    std::vector<std::int32_t> moving_;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> grid_;
    // Standing pairs found when the second of them appeared; reported while both are usable.
    std::vector<Touch> standingPairs_;
    // Keys of the contacts of the last step, sorted.
    std::vector<std::uint64_t> contacts_;
    std::vector<Touch> touching_;
    std::vector<std::uint64_t> nextContacts_;
    std::vector<std::int32_t> candidates_;
    std::uint32_t nextId_ = 1;
};

}  // namespace rw
