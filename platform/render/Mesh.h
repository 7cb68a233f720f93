// Meshes on the CPU side, kept by name: what the renderer uploads on first use and what content
// code builds procedurally. No graphics API here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/render/Components.h"

namespace rw {

// A vertex's colour multiplies the material's base colour; its alpha is how strongly the vertex
// shows the material's emission (0 unlit by emission, 1 the colour as given, above 1 hot enough
// to bloom).
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Color color;
};

class Mesh {
public:
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::uint32_t AddVertex(Vec3 position, Vec3 normal, Color color);
    // Front faces are those whose corners run clockwise seen from outside in our left-handed
    // world, which is Cross(b - a, c - a) pointing outwards. The corners are swapped when needed
    // so the face looks the way its vertex normals point; generators then never think about it.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Two triangles over a, b, c, d taken in order round the quad.
    void AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    // Appends another mesh moved by a rotation, then an offset.
    void Append(const Mesh& other, Quat rotation = {}, Vec3 offset = {});

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }

    // A sphere round every vertex, for culling. Call after the last vertex is added.
    void ComputeBounds();
    Vec3 boundsCentre{};
    float boundsRadius = 0;
};

class MeshLibrary {
public:
    // A new empty mesh of that name, replacing any earlier one (and its lighter version).
    Mesh& Add(const std::string& name);
    // A new empty lighter version of the mesh of that name, for the quality tiers that draw
    // fewer triangles: the same look at the size it is seen, with coarser curves. Replaces any
    // earlier one.
    Mesh& AddLighter(const std::string& name);
    const Mesh* Find(const std::string& name) const;
    // The lighter version where there is one, else the mesh itself (or null without either).
    const Mesh* FindLighter(const std::string& name) const;
    // The meshes' names; lighter versions are not counted apart.
    std::vector<std::string> Names() const;
    std::size_t size() const { return meshes_.size(); }

private:
    std::map<std::string, std::unique_ptr<Mesh>> meshes_;
    std::map<std::string, std::unique_ptr<Mesh>> lighter_;
};

}  // namespace rw
