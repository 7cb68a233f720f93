/*
 * Keeps a tree of local poses and works out world poses on demand. Setters store local values,
 * converting world input through the parent first, and then call Invalidate, which marks the node
 * and its descendants dirty. World getters call Refresh, which brings the parent up to date before
 * combining it with the local pose. A change to a local field must therefore be followed by
 * Invalidate, or the getters go on returning the old cache.
 */
#include "platform/Transform.h"

#include <algorithm>

namespace rw {

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose is read while the old parent is still linked; after the relink it could no
    // longer be derived.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            Quat inv = parent_->rotation().Conjugate();
            Vec3 ps = parent_->lossyScale();
            localPos_ = parent_->InverseTransformPoint(pos);
            localRot_ = (inv * rot).Normalized();
            // World scale 6 under a parent scale of 2 gives local scale 3. An axis the parent has
            // flattened to 0 cannot be divided back, so it gets 0.
            localScale_ = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                           ps.z != 0 ? scale.z / ps.z : 0};
        } else {
            localPos_ = pos;
            localRot_ = rot;
            localScale_ = scale;
        }
    }
    Invalidate();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPos_ = p;
    Invalidate();
}

void Transform::SetLocalRotation(Quat q) {
    localRot_ = q;
    Invalidate();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Invalidate();
}

Vec3 Transform::position() const {
    Refresh();
    return worldPos_;
}

Quat Transform::rotation() const {
    Refresh();
    return worldRot_;
}

Vec3 Transform::lossyScale() const {
    Refresh();
    return worldScale_;
}

void Transform::SetPosition(Vec3 p) {
    localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Invalidate();
}

void Transform::SetRotation(Quat q) {
    // The conjugate of a unit quaternion is its inverse, so this solves parent * local = q for
    // local.
    localRot_ = parent_ ? (parent_->rotation().Conjugate() * q).Normalized() : q;
    Invalidate();
}

void Transform::Rotate(Vec3 eulerDeg, Space space) {
    Quat delta = Quat::Euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    // Normalizing keeps rounding errors from building up over many turns.
    if (space == Space::Self)
        SetLocalRotation((localRot_ * delta).Normalized());
    else
        SetRotation((delta * rotation()).Normalized());
}

void Transform::Rotate(Vec3 axis, float angleDeg, Space space) {
    Quat delta = Quat::AngleAxis(angleDeg, axis);
    if (space == Space::Self)
        SetLocalRotation((localRot_ * delta).Normalized());
    else
        SetRotation((delta * rotation()).Normalized());
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Refresh();
    return worldPos_ + worldRot_ * Scale(worldScale_, local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Refresh();
    // Undoes TransformPoint in reverse order: position, rotation, then scale. With the origin at x
    // = 10, scale 2 and no rotation, world 16 gives local 3.
    Vec3 v = worldRot_.Conjugate() * (world - worldPos_);
    return {worldScale_.x != 0 ? v.x / worldScale_.x : 0,
            worldScale_.y != 0 ? v.y / worldScale_.y : 0,
            worldScale_.z != 0 ? v.z / worldScale_.z : 0};
}

void Transform::Invalidate() {
    // A node is only ever clean after its parent was refreshed, so below a dirty node every
    // descendant is dirty already.
    if (dirty_) return;
    dirty_ = true;
    for (Transform* c : children_) c->Invalidate();
}

void Transform::Refresh() const {
    if (!dirty_) return;
    if (parent_) {
        // Must come first, as the lines below read the parent's cached fields directly.
        parent_->Refresh();
        worldRot_ = parent_->worldRot_ * localRot_;
        worldScale_ = Scale(parent_->worldScale_, localScale_);
        worldPos_ =
            parent_->worldPos_ + parent_->worldRot_ * Scale(parent_->worldScale_, localPos_);
    } else {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

}  // namespace rw
