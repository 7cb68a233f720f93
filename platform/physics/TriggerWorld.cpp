/*
 * Turns the poses of colliders into enter and stay calls on behaviours. A collider handed to Add
 * or settled through MovingChanged waits in pending_ until Step measures it; a standing one is
 * then paired with its grid neighbours and put in the grid, a moving one joins moving_ and is
 * tested afresh each step. Step gathers both kinds of touch, sorts them by key, compares them with
 * the last step's contacts_ to tell new from continuing, and dispatches. Colliders are held by
 * slot, and slots are reused, so the ids inside a key tell whether a stored pair still means the
 * same two colliders.
 */
#include "platform/physics/TriggerWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/DetMath.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/Colliders.h"

namespace rw {

// Outside the world only the flag changes, and Step reads it when the collider is inserted. The
// early return also keeps a repeated call from queueing the slot in moving_ or pending_ again.
void Collider::SetMoving(bool moving) {
    if (moving_ == moving) return;
    moving_ = moving;
    if (slot_ >= 0) gameObject().scene().engine().triggers().MovingChanged(*this);
}

namespace {

std::int64_t CellOf(float v) {
    // A collider sent far away (or to NaN) must not make the cast undefined.
    return det::FloorToInt64(v / TriggerWorld::kCellSize);
}

// Packs a cell into 21 bits per axis. The bias makes small negative cells positive: -1 becomes
// 1048575 and 0 becomes 1048576. Cells 2^21 apart on an axis share a key, which only yields extra
// candidates, as Overlap still compares real bounds.
std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
    constexpr std::int64_t kBias = 1 << 20;
    constexpr std::uint64_t kMask = (1u << 21) - 1;
    return ((static_cast<std::uint64_t>(x + kBias) & kMask) << 42) |
           ((static_cast<std::uint64_t>(y + kBias) & kMask) << 21) |
           (static_cast<std::uint64_t>(z + kBias) & kMask);
}

// Scales a sphere's radius by the largest axis, so it stays round under uneven scale: (1, -3, 2)
// gives 3.
float MaxAbs(Vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

struct Shape {
    bool sphere;
    Vec3 center;
    float radius;
    Vec3 half;
    Quat rotation;
};

// Whatever is not a SphereCollider is cast to BoxCollider unchecked, so a third kind of collider
// needs its own branch here.
Shape ShapeOf(const Collider& c) {
    const Transform& t = c.transform();
    Shape s{};
    s.center = t.TransformPoint(c.center);
    s.rotation = t.rotation();
    Vec3 scale = t.lossyScale();
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        s.sphere = true;
        s.radius = sphere->radius * MaxAbs(scale);
    } else {
        auto& box = static_cast<const BoxCollider&>(c);
        s.sphere = false;
        // Mirrored (negative) scales are made positive, since SphereBox clamps between -half and
        // half and needs the lower bound below the upper.
        s.half = Scale(box.size, {std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}) * 0.5f;
    }
    return s;
}

// Works in the box's frame, where the box point nearest the sphere's centre is a plain clamp. With
// half (1, 1, 1), centre (2, 0, 0) and radius 1, the nearest point is (1, 0, 0) and the squared
// distance 1, so just touching counts. A centre inside the box gives distance 0.
bool SphereBox(const Shape& sphere, const Shape& box) {
    Vec3 local = box.rotation.Conjugate() * (sphere.center - box.center);
    Vec3 nearest{Clamp(local.x, -box.half.x, box.half.x), Clamp(local.y, -box.half.y, box.half.y),
                 Clamp(local.z, -box.half.z, box.half.z)};
    Vec3 d = local - nearest;
    return Dot(d, d) <= sphere.radius * sphere.radius;
}

}  // namespace

// The smaller id goes in the upper half, so (7, 3) and (3, 7) give one key, and sorting keys sorts
// by the older collider first.
std::uint64_t TriggerWorld::PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

void TriggerWorld::Add(Collider& c) {
    if (c.slot_ >= 0) return;
    std::int32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::int32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[static_cast<size_t>(slot)];
    // Clears the cells and flags a reused slot still carries from its previous collider.
    e = Entry{};
    e.collider = &c;
    e.id = nextId_++;
    e.pending = true;
    c.slot_ = slot;
    // Its pose is final only once the code that made it has placed it; insert at the next step.
    pending_.push_back(slot);
}

void TriggerWorld::Remove(Collider& c) {
    if (c.slot_ < 0) return;
    std::int32_t slot = c.slot_;
    // Must come before the cells are cleared below, as they are the only record of which grid
    // lists hold this slot.
    RemoveFromGrid(slot);
    Entry& e = entries_[static_cast<size_t>(slot)];
    // The slot may still stand in pending_, where a null collider makes Step pass over it. Ids
    // start at 1, so the 0 cannot match the key of a standing pair.
    e.collider = nullptr;
    e.id = 0;
    e.cells.clear();
    free_.push_back(slot);
    c.slot_ = -1;
}

void TriggerWorld::MovingChanged(Collider& c) {
    std::int32_t slot = c.slot_;
    Entry& e = entries_[static_cast<size_t>(slot)];
    if (e.pending) return;  // sorted out when it is inserted
    // Its standing pairs must go along with its grid place: from now on the moving pass finds
    // those contacts, and a kept pair would report them twice.
    if (c.moving()) {
        RemoveFromGrid(slot);
        std::erase_if(standingPairs_, [&](const Touch& t) { return t.a == slot || t.b == slot; });
        moving_.push_back(slot);
    } else {
        std::erase(moving_, slot);
        // Step measures it at its new place and looks up its standing pairs again. contacts_ is
        // left alone, so a contact that carries on is not entered a second time.
        e.pending = true;
        pending_.push_back(slot);
    }
}

void TriggerWorld::Bounds(Entry& e) {
    Shape s = ShapeOf(*e.collider);
    Vec3 ext;
    if (s.sphere) {
        ext = {s.radius, s.radius, s.radius};
    } else {
        // Extent of the turned box along each world axis.
        Vec3 ax = s.rotation * Vec3{s.half.x, 0, 0};
        Vec3 ay = s.rotation * Vec3{0, s.half.y, 0};
        Vec3 az = s.rotation * Vec3{0, 0, s.half.z};
        // Summing the absolute parts gives the box's reach on each axis: half (1, 1, 1) turned 45
        // degrees about y reaches 0.707 + 0 + 0.707 = 1.414 along x.
        ext = {std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
               std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
               std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
    }
    e.lo = s.center - ext;
    e.hi = s.center + ext;
}

// Disabled or inactive colliders keep their grid place and standing pairs and are merely left out
// of the reports, so switching one back on needs no new insertion.
bool TriggerWorld::Usable(const Entry& e) const {
    if (!e.collider || !e.collider->enabled) return false;
    const GameObject& o = e.collider->gameObject();
    return o.activeInHierarchy() && !o.isDestroyed();
}

bool TriggerWorld::Overlap(const Entry& a, const Entry& b) const {
    // Cheap rejection on the stored bounds, which must have been filled by Bounds, before the
    // shapes are worked out from the transforms.
    if (a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y ||
        a.hi.z < b.lo.z || b.hi.z < a.lo.z)
        return false;
    Shape sa = ShapeOf(*a.collider);
    Shape sb = ShapeOf(*b.collider);
    if (sa.sphere && sb.sphere) {
        Vec3 d = sa.center - sb.center;
        float r = sa.radius + sb.radius;
        return Dot(d, d) <= r * r;
    }
    if (sa.sphere) return SphereBox(sa, sb);
    if (sb.sphere) return SphereBox(sb, sa);
    return true;  // two boxes: their bounds overlap, close enough for triggers
}

// Both ends of the range are included: with 4-unit cells, bounds from 3 to 5 fill cells 0 and 1.
// The keys are remembered so removal finds the same lists even after the bounds have changed.
void TriggerWorld::InsertInGrid(std::int32_t slot) {
    Entry& e = entries_[static_cast<size_t>(slot)];
    e.cells.clear();
    for (std::int64_t x = CellOf(e.lo.x); x <= CellOf(e.hi.x); ++x)
        for (std::int64_t y = CellOf(e.lo.y); y <= CellOf(e.hi.y); ++y)
            for (std::int64_t z = CellOf(e.lo.z); z <= CellOf(e.hi.z); ++z) {
                std::uint64_t key = CellKey(x, y, z);
                grid_[key].push_back(slot);
                e.cells.push_back(key);
            }
    e.inGrid = true;
}

void TriggerWorld::RemoveFromGrid(std::int32_t slot) {
    Entry& e = entries_[static_cast<size_t>(slot)];
    if (!e.inGrid) return;
    for (std::uint64_t key : e.cells) {
        auto it = grid_.find(key);
        if (it == grid_.end()) continue;
        auto& list = it->second;
        auto pos = std::find(list.begin(), list.end(), slot);
        if (pos != list.end()) {
            *pos = list.back();
            // Filling the gap with the last slot disturbs the list's order, which is harmless
            // because ForCandidates sorts what it collects.
            list.pop_back();
        }
        if (list.empty()) grid_.erase(it);
    }
    e.cells.clear();
    e.inGrid = false;
}

// Offers fn the standing colliders from the cells that e's bounds cover. candidates_ is shared
// scratch space, so fn must not start another query.
template <class Fn>
void TriggerWorld::ForCandidates(const Entry& e, Fn&& fn) {
    candidates_.clear();
    for (std::int64_t x = CellOf(e.lo.x); x <= CellOf(e.hi.x); ++x)
        for (std::int64_t y = CellOf(e.lo.y); y <= CellOf(e.hi.y); ++y)
            for (std::int64_t z = CellOf(e.lo.z); z <= CellOf(e.hi.z); ++z) {
                auto it = grid_.find(CellKey(x, y, z));
                if (it != grid_.end())
                    candidates_.insert(candidates_.end(), it->second.begin(), it->second.end());
            }
    // A collider spanning several cells is collected once per cell; without this its contact would
    // be reported as many times.
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    for (std::int32_t c : candidates_) fn(c);
}

void TriggerWorld::Step() {
    // New and re-settled standing colliders: meet the others once, then wait in the grid.
    for (std::size_t k = 0; k < pending_.size(); ++k) {
        std::int32_t slot = pending_[k];
        Entry& e = entries_[static_cast<size_t>(slot)];
        if (!e.collider || !e.pending) continue;
        // A slot removed and reused before this step is listed twice in pending_; the cleared flag
        // makes the second listing a no-op.
        e.pending = false;
        Bounds(e);
        if (e.collider->moving()) {
            moving_.push_back(slot);
            continue;
        }
        ForCandidates(e, [&](std::int32_t other) {
            const Entry& o = entries_[static_cast<size_t>(other)];
            // Two standing things that nobody listens to can touch forever at no cost.
            if (o.collider && e.collider->Interacts(*o.collider) &&
                (Listens(e.collider->gameObject()) || Listens(o.collider->gameObject())) &&
                Overlap(e, o))
                standingPairs_.push_back({PairKey(e.id, o.id), slot, other});
        });
        // Inserted only after its own query, so it does not meet itself, and of two colliders
        // arriving together the second finds the first.
        InsertInGrid(slot);
    }
    pending_.clear();

    touching_.clear();
    // A reused slot has a new id: if a pair was stored for ids 3 and 7 and 7's slot now holds 12,
    // the keys differ and the pair is dropped.
    std::erase_if(standingPairs_, [&](const Touch& t) {
        const Entry& a = entries_[static_cast<size_t>(t.a)];
        const Entry& b = entries_[static_cast<size_t>(t.b)];
        return !a.collider || !b.collider || PairKey(a.id, b.id) != t.key;
    });
    for (const Touch& t : standingPairs_)
        if (Usable(entries_[static_cast<size_t>(t.a)]) &&
            Usable(entries_[static_cast<size_t>(t.b)]))
            touching_.push_back(t);

    std::erase_if(moving_, [&](std::int32_t slot) {
        const Entry& e = entries_[static_cast<size_t>(slot)];
        return !e.collider || !e.collider->moving();
    });
    // All bounds are refreshed before any test, because the inner loop below compares each
    // collider with later ones in the list.
    for (std::int32_t slot : moving_) Bounds(entries_[static_cast<size_t>(slot)]);
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        const std::int32_t slot = moving_[i];
        const Entry& e = entries_[static_cast<size_t>(slot)];
        if (!Usable(e)) continue;
        ForCandidates(e, [&](std::int32_t other) {
            const Entry& o = entries_[static_cast<size_t>(other)];
            if (Usable(o) && e.collider->Interacts(*o.collider) && Overlap(e, o))
                touching_.push_back({PairKey(e.id, o.id), slot, other});
        });
        // Moving colliders are not in the grid, so they are tested against each other here, from i
        // + 1 on to avoid meeting a pair from both sides.
        for (std::size_t j = i + 1; j < moving_.size(); ++j) {
            const Entry& o = entries_[static_cast<size_t>(moving_[j])];
            if (Usable(o) && e.collider->Interacts(*o.collider) && Overlap(e, o))
                touching_.push_back({PairKey(e.id, o.id), slot, moving_[j]});
        }
    }

    // Report in a fixed order (oldest colliders first), so a seed replays the same.
    std::sort(touching_.begin(), touching_.end(),
              [](const Touch& x, const Touch& y) { return x.key < y.key; });
    // Taken from the sorted touches, as the binary search of the next step needs sorted keys,
    // while contacts_ keeps the last step's until the swap.
    nextContacts_.clear();
    for (const Touch& t : touching_) nextContacts_.push_back(t.key);

    for (const Touch& t : touching_) {
        const Entry& a = entries_[static_cast<size_t>(t.a)];
        const Entry& b = entries_[static_cast<size_t>(t.b)];
        bool enter = !std::binary_search(contacts_.begin(), contacts_.end(), t.key);
        // A new contact runs enter for both sides, then stay for both; a continuing one skips
        // straight to stay.
        for (bool first : {true, false}) {
            if (first && !enter) continue;
            // An earlier handler of this step may have removed or switched off either side.
            if (!Usable(a) || !Usable(b) || PairKey(a.id, b.id) != t.key) break;
            GameObject& ga = a.collider->gameObject();
            GameObject& gb = b.collider->gameObject();
            Dispatch(ga, gb, first);
            if (!Usable(a) || !Usable(b)) break;
            Dispatch(gb, ga, first);
        }
    }
    contacts_.swap(nextContacts_);
}

// Lets Step leave out standing pairs with no listener on either side.
bool TriggerWorld::Listens(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->isBehaviour_ && (static_cast<const Behaviour*>(c.get())->hooks_ & kHookTriggers))
            return true;
    return false;
}

void TriggerWorld::Dispatch(GameObject& self, GameObject& other, bool enter) {
    // Goes by index and reads the size again each turn, since a handler may add components to the
    // object while the loop runs.
    for (std::size_t k = 0; k < self.components().size(); ++k) {
        Component* c = self.components()[k].get();
        if (!c->isBehaviour_) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (b->hooks_ & kHookTriggers) scene_->DispatchTrigger(*b, other, enter);
    }
}

}  // namespace rw
