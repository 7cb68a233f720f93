// Shapes built into a Mesh: boxes, framed faces, discs and stars, turned profiles, tubes, rings,
// cones, spheres and polyhedra, and cross-sections swept along a path. What a game makes of them
// (its track, its balls, its sky) is the game's own.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/Math.h"
#include "platform/render/Components.h"
#include "platform/render/Mesh.h"

namespace rw::shapes {

// White with the given glow (a vertex colour's alpha, Mesh.h).
Color White(float glow);
// From a (t = 0) to b (t = 1), every channel alike.
Color Mix(Color a, Color b, float t);

// A frame along a path: where the centre line is and which way is right, up and ahead.
struct Frame {
    Vec3 origin, right, up, forward;
};
using Path = std::function<Frame(float u)>;  // u from 0 (entry) to 1 (exit)

// Straight ahead along +z, `length` long.
Path StraightPath(float length);

// A point of a cross-section: lateral offset s, height y, and the normal (ns, ny) there.
struct Section {
    float s, y, ns, ny;
    Color color;
};

// Sweeps a smooth cross-section line along a path from u0 to u1 in `steps` steps; a closed line
// also joins its last point to its first.
void Sweep(Mesh& m, const std::vector<Section>& line, const Path& path, float u0, float u1,
           int steps, bool closed = false);

// A box: centre, half extents along its own axes, turned by rot.
void AddBox(Mesh& m, Vec3 centre, Vec3 half, Color c, Quat rot = {});
// A flat rectangle facing `normal`, spanning ±u and ±v round its centre, with a glowing frame
// `border` wide.
void FramedRect(Mesh& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal, float border, Color body,
                Color frame);
// An axis-aligned box whose six faces are framed rectangles.
void FramedBox(Mesh& m, Vec3 centre, Vec3 half, float border, Color body, Color frame);
// A convex flat face with a glowing border: the corners move `inset` of the way to the centre
// for the dark middle. It faces away from the origin.
void FramedFace(Mesh& m, const std::vector<Vec3>& corners, float inset, Color body, Color frame);
// A flat disc (fan) facing `normal`, spanned by x and y.
void Disc(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 normal, float radius, int segments, Color c);
// A star of `points` points, flat, facing `normal`.
void Star(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 normal, float outer, float inner, int points,
          Color c);

// A point of a profile: its radius and height, the normal (nr, nh) there, and its colour.
struct ProfilePoint {
    float r, h, nr, nh;
    Color color;
};
// A profile turned round an axis (x and y span the plane round it).
void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, Vec3 centre, Vec3 x, Vec3 y,
             Vec3 axis, int segments);
// A tube round a path lying in the xy plane.
void Tube(Mesh& m, const std::vector<Vec3>& points, float radius, int sides, Color c);
// A ring round an axis; colorAt gets the angle round the tube (0 on the outside).
void Torus(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 axis, float major, float minor, int around,
           int tube, const std::function<Color(float)>& colorAt);
// A cone from a base circle round `dir` at distance `from` out to a tip at distance `to`; the
// colour runs from base to tip.
void Spike(Mesh& m, Vec3 dir, float from, float to, float baseRadius, int sides, Color base,
           Color tip);

// The twelve corners of an icosahedron on the unit sphere.
std::vector<Vec3> IcosahedronCorners();
// The triangles of a convex solid whose every edge is `edge` long, found from its corners.
std::vector<std::array<Vec3, 3>> TrianglesWithEdge(const std::vector<Vec3>& v, float edge);
// The twenty faces of the unit icosahedron.
std::vector<std::array<Vec3, 3>> Icosahedron();
// Each triangle of the unit sphere split in four, the new corners pushed out onto the sphere.
std::vector<std::array<Vec3, 3>> Subdivide(const std::vector<std::array<Vec3, 3>>& faces);
// A smooth sphere of subdivided icosahedron triangles; colorAt gets the unit direction.
void SmoothSphere(Mesh& m, float radius, int levels, const std::function<Color(Vec3)>& colorAt);
// A sphere cut along the given latitudes and longitudes (degrees), each patch in its own colour.
void PatchSphere(Mesh& m, float radius, const std::vector<float>& lats,
                 const std::vector<float>& lons, const std::function<Color(int, int)>& colorAt);
// count + 1 evenly spaced values from `from` to `to`.
std::vector<float> Steps(float from, float to, int count);

}  // namespace rw::shapes
