/*
 * Builds triangle meshes vertex by vertex and keeps them by name. Generators add vertices first,
 * then join the returned indices into triangles, and call ComputeBounds last; the library owns the
 * results and hands out references or pointers to them.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <utility>

namespace rw {

std::uint32_t Mesh::AddVertex(Vec3 position, Vec3 normal, Color color) {
    vertices.push_back({position, Normalized(normal), color});
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

// The indices must already exist. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) the face is (0, 0,
// 1); with normals of (0, 0, -1) the dot is -3, so a, c, b is stored.
void Mesh::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vertex& va = vertices[a];
    const Vertex& vb = vertices[b];
    const Vertex& vc = vertices[c];
    Vec3 face = Cross(vb.position - va.position, vc.position - va.position);
    if (Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

void Mesh::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void Mesh::Append(const Mesh& other, Quat rotation, Vec3 offset) {
    // Taken before the copy: with 10 vertices present, the other mesh's index 2 becomes 12.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const Vertex& v : other.vertices)
        vertices.push_back({rotation * v.position + offset, rotation * v.normal, v.color});
    for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

void Mesh::ComputeBounds() {
    if (vertices.empty()) {
        boundsCentre = {};
        boundsRadius = 0;
        return;
    }
    Vec3 lo = vertices[0].position, hi = lo;
    for (const Vertex& v : vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    // Centres on the bounding box, then reaches to the farthest vertex: a box 4 by 3 by 0 with a
    // vertex at a corner gives radius 2.5.
    boundsCentre = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const Vertex& v : vertices) {
        Vec3 d = v.position - boundsCentre;
        r2 = std::max(r2, Dot(d, d));
    }
    boundsRadius = std::sqrt(r2);
}

Mesh& MeshLibrary::Add(const std::string& name) {
    auto& slot = meshes_[name];
    // Destroys an earlier mesh of this name, so pointers to it end here. Its lighter version goes
    // too, so add that after this call.
    slot = std::make_unique<Mesh>();
    lighter_.erase(name);
    return *slot;
}

Mesh& MeshLibrary::AddLighter(const std::string& name) {
    auto& slot = lighter_[name];
    slot = std::make_unique<Mesh>();
    return *slot;
}

const Mesh* MeshLibrary::Find(const std::string& name) const {
    auto it = meshes_.find(name);
    return it != meshes_.end() ? it->second.get() : nullptr;
}

const Mesh* MeshLibrary::FindLighter(const std::string& name) const {
    auto it = lighter_.find(name);
    return it != lighter_.end() ? it->second.get() : Find(name);
}

std::vector<std::string> MeshLibrary::Names() const {
    std::vector<std::string> out;
    out.reserve(meshes_.size());
    for (const auto& [name, mesh] : meshes_) out.push_back(name);
    return out;
}

}  // namespace rw
