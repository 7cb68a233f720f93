/*
 * Builds shapes by appending vertices and indices to a mesh the caller owns; nothing already in it
 * is cleared, so several shapes can share one mesh. Surfaces swept or turned in rows note the
 * vertex count first, append a grid row by row, then join neighbouring rows with quads indexed
 * from that base. Flat shapes are fans or separate quads that repeat corners where a normal or
 * colour must break sharply. The polyhedron helpers hand plain triangle lists to one another, and
 * SmoothSphere turns the last list into vertices.
 */
#include "platform/render/Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rw::shapes {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

Color White(float glow) {
    return {1, 1, 1, glow};
}
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Path StraightPath(float length) {
    // The length is captured by value, so the path outlives this call. With length 40, u = 0.25
    // lies at z = 10.
    return [length](float u) { return Frame{{0, 0, u * length}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; };
}

void Sweep(Mesh& m, const std::vector<Section>& line, const Path& path, float u0, float u1,
           int steps, bool closed) {
    // Read before anything is added, so indices stay right in a mesh that already holds other
    // shapes.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const auto cols = static_cast<std::uint32_t>(line.size());
    // There are steps + 1 rows: from 0 to 0.5 in 4 steps, row 2 lies at u = 0.25. steps is a
    // divisor and must be at least 1.
    for (int k = 0; k <= steps; ++k) {
        Frame f = path(u0 + (u1 - u0) * static_cast<float>(k) / static_cast<float>(steps));
        for (const Section& p : line)
            m.AddVertex(f.origin + f.right * p.s + f.up * p.y, f.right * p.ns + f.up * p.ny,
                        p.color);
    }
    // An open line of 5 points has 4 spans, a closed one 5, the last joining point 4 to point 0.
    // The line must not be empty, as the subtraction is unsigned.
    const std::uint32_t spans = closed ? cols : cols - 1;
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(steps); ++k)
        for (std::uint32_t i = 0; i < spans; ++i) {
            std::uint32_t j = (i + 1) % cols;
            m.AddQuad(base + k * cols + i, base + k * cols + j, base + (k + 1) * cols + j,
                      base + (k + 1) * cols + i);
        }
}

void AddBox(Mesh& m, Vec3 centre, Vec3 half, Color c, Quat rot) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float h[3] = {half.x, half.y, half.z};
    for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
            // For a = 0 the normal is ±x and the face spans y and z. Each face has its own four
            // vertices, so normals stay flat at the edges.
            Vec3 n = axes[a] * sign;
            Vec3 u = axes[(a + 1) % 3] * h[(a + 1) % 3];
            Vec3 v = axes[(a + 2) % 3] * h[(a + 2) % 3];
            Vec3 o = n * h[a];
            Vec3 wn = rot * n;
            std::uint32_t i0 = m.AddVertex(centre + rot * (o - u - v), wn, c);
            std::uint32_t i1 = m.AddVertex(centre + rot * (o + u - v), wn, c);
            std::uint32_t i2 = m.AddVertex(centre + rot * (o + u + v), wn, c);
            std::uint32_t i3 = m.AddVertex(centre + rot * (o - u + v), wn, c);
            m.AddQuad(i0, i1, i2, i3);
        }
}

void FramedRect(Mesh& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal, float border, Color body,
                Color frame) {
    const float lu = Length(u), lv = Length(v);
    // Leaves exactly `border` over: a half side of 2 with a border of 0.5 is scaled by 1.5 / 2 =
    // 0.75. A border wider than the half side clamps to zero, and the frame covers the whole
    // rectangle.
    const Vec3 iu = u * std::max(0.0f, (lu - border) / lu);
    const Vec3 iv = v * std::max(0.0f, (lv - border) / lv);
    const Vec3 outer[4] = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
    const Vec3 inner[4] = {centre - iu - iv, centre + iu - iv, centre + iu + iv, centre - iu + iv};
    std::uint32_t in[4];
    for (int k = 0; k < 4; ++k) in[k] = m.AddVertex(inner[k], normal, body);
    m.AddQuad(in[0], in[1], in[2], in[3]);
    // The inner corners are added again in the frame colour, because sharing the body's vertices
    // would blend the two colours. C++ leaves the order of evaluating these arguments open, so
    // vertex order may vary, but each index still belongs to its corner.
    for (int k = 0; k < 4; ++k) {
        int j = (k + 1) % 4;
        m.AddQuad(m.AddVertex(outer[k], normal, frame), m.AddVertex(outer[j], normal, frame),
                  m.AddVertex(inner[j], normal, frame), m.AddVertex(inner[k], normal, frame));
    }
}

void FramedBox(Mesh& m, Vec3 centre, Vec3 half, float border, Color body, Color frame) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float h[3] = {half.x, half.y, half.z};
    for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n = axes[a] * sign;
            FramedRect(m, centre + n * h[a], axes[(a + 1) % 3] * h[(a + 1) % 3],
                       axes[(a + 2) % 3] * h[(a + 2) % 3], n, border, body, frame);
        }
}

void FramedFace(Mesh& m, const std::vector<Vec3>& corners, float inset, Color body, Color frame) {
    // The middle is the mean of the corners. There must be at least three, the first three not in
    // one line, since they give the normal.
    Vec3 c{};
    for (Vec3 p : corners) c += p;
    c = c / static_cast<float>(corners.size());
    Vec3 n = Normalized(Cross(corners[1] - corners[0], corners[2] - corners[0]));
    if (Dot(n, c) < 0) n = -n;  // faces of solids round the origin look outwards
    const size_t count = corners.size();
    std::vector<Vec3> inner;
    // An inset of 0.2 moves a corner 10 away from the middle in to 8.
    for (Vec3 p : corners) inner.push_back(c + (p - c) * (1 - inset));
    std::uint32_t centre = m.AddVertex(c, n, body);
    std::vector<std::uint32_t> in;
    for (Vec3 p : inner) in.push_back(m.AddVertex(p, n, body));
    for (size_t k = 0; k < count; ++k) m.AddTriangle(centre, in[k], in[(k + 1) % count]);
    for (size_t k = 0; k < count; ++k) {
        size_t j = (k + 1) % count;
        m.AddQuad(m.AddVertex(corners[k], n, frame), m.AddVertex(corners[j], n, frame),
                  m.AddVertex(inner[j], n, frame), m.AddVertex(inner[k], n, frame));
    }
}

void Disc(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 normal, float radius, int segments, Color c) {
    std::uint32_t mid = m.AddVertex(centre, normal, c);
    std::vector<std::uint32_t> ring;
    for (int k = 0; k < segments; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(segments);
        ring.push_back(
            m.AddVertex(centre + (x * std::cos(a) + y * std::sin(a)) * radius, normal, c));
    }
    // The modulo closes the fan: with 8 segments the last triangle joins ring vertex 7 to 0.
    for (int k = 0; k < segments; ++k)
        m.AddTriangle(mid, ring[static_cast<size_t>(k)],
                      ring[static_cast<size_t>((k + 1) % segments)]);
}

void Star(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 normal, float outer, float inner, int points,
          Color c) {
    std::uint32_t mid = m.AddVertex(centre, normal, c);
    std::vector<std::uint32_t> ring;
    // Tips and notches alternate, and the first tip points along y. With 5 points the step is 36
    // degrees: a tip at 90, a notch at 126.
    for (int k = 0; k < 2 * points; ++k) {
        float a = kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(points);
        float r = k % 2 == 0 ? outer : inner;
        ring.push_back(m.AddVertex(centre + (x * std::cos(a) + y * std::sin(a)) * r, normal, c));
    }
    for (size_t k = 0; k < ring.size(); ++k)
        m.AddTriangle(mid, ring[k], ring[(k + 1) % ring.size()]);
}

void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, Vec3 centre, Vec3 x, Vec3 y,
             Vec3 axis, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const auto cols = static_cast<std::uint32_t>(profile.size());
    // The last row repeats the first after a full turn, so no index wraps. A profile of 3 points
    // in 8 segments gives 27 vertices and 16 quads.
    for (int k = 0; k <= segments; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(segments);
        Vec3 radial = x * std::cos(a) + y * std::sin(a);
        for (const ProfilePoint& p : profile)
            m.AddVertex(centre + radial * p.r + axis * p.h, radial * p.nr + axis * p.nh, p.color);
    }
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(segments); ++k)
        for (std::uint32_t i = 0; i + 1 < cols; ++i)
            m.AddQuad(base + k * cols + i, base + k * cols + i + 1, base + (k + 1) * cols + i + 1,
                      base + (k + 1) * cols + i);
}

void Tube(Mesh& m, const std::vector<Vec3>& points, float radius, int sides, Color c) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const Vec3 b{0, 0, 1};
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // The direction runs from the previous point to the next; at an end the point itself
        // replaces the missing neighbour.
        Vec3 t = Normalized(points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0]);
        // Perpendicular to the path within the xy plane. A stretch along z would make the cross
        // product vanish, hence the flat path.
        Vec3 nrm = Normalized(Cross(b, t));
        for (int k = 0; k < sides; ++k) {
            float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
            Vec3 d = nrm * std::cos(a) + b * std::sin(a);
            m.AddVertex(points[i] + d * radius, d, c);
        }
    }
    const auto s = static_cast<std::uint32_t>(sides);
    for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(n); ++i)
        for (std::uint32_t k = 0; k < s; ++k)
            m.AddQuad(base + i * s + k, base + i * s + (k + 1) % s,
                      base + (i + 1) * s + (k + 1) % s, base + (i + 1) * s + k);
}

void Torus(Mesh& m, Vec3 centre, Vec3 x, Vec3 y, Vec3 axis, float major, float minor, int around,
           int tube, const std::function<Color(float)>& colorAt) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= around; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(around);
        Vec3 radial = x * std::cos(a) + y * std::sin(a);
        // Both loops repeat the seam, so colorAt may give different colours at 0 and at 2 pi
        // without the last quad running back to the first.
        for (int k = 0; k <= tube; ++k) {
            float b = 2 * kPi * static_cast<float>(k) / static_cast<float>(tube);
            Vec3 d = radial * std::cos(b) + axis * std::sin(b);
            m.AddVertex(centre + radial * major + d * minor, d, colorAt(b));
        }
    }
    const auto cols = static_cast<std::uint32_t>(tube + 1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(around); ++i)
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(tube); ++k)
            m.AddQuad(base + i * cols + k, base + i * cols + k + 1, base + (i + 1) * cols + k + 1,
                      base + (i + 1) * cols + k);
}

void Spike(Mesh& m, Vec3 dir, float from, float to, float baseRadius, int sides, Color base,
           Color tip) {
    dir = Normalized(dir);
    // The helper must not be nearly parallel to dir, or the cross product shrinks towards zero;
    // from 0.9 on, x replaces y.
    Vec3 helper = std::abs(dir.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 x = Normalized(Cross(helper, dir));
    Vec3 y = Cross(dir, x);
    const float height = to - from;
    std::uint32_t first = 0;
    for (int k = 0; k <= sides; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
        Vec3 radial = x * std::cos(a) + y * std::sin(a);
        // Perpendicular to the cone's side: height 4 and base radius 3 give 0.8 outwards and 0.6
        // along dir, against a side that runs 3 inwards for 4 along.
        Vec3 n = Normalized(radial * height + dir * baseRadius);
        std::uint32_t b = m.AddVertex(dir * from + radial * baseRadius, n, base);
        m.AddVertex(dir * to, n, tip);
        if (k == 0) first = b;
    }
    for (int k = 0; k < sides; ++k) {
        // Base and tip vertices alternate, so b + 1 is this side's tip and b + 2 the next base
        // vertex. The base stays open.
        std::uint32_t b = first + static_cast<std::uint32_t>(2 * k);
        m.AddTriangle(b, b + 2, b + 1);
    }
}

std::vector<Vec3> IcosahedronCorners() {
    // The golden ratio, about 1.618. The corners are the cyclic turns of (0, ±1, ±p), scaled onto
    // the unit sphere.
    const float p = (1 + std::sqrt(5.0f)) / 2;
    std::vector<Vec3> v;
    for (float a : {-1.0f, 1.0f})
        for (float b : {-p, p}) {
            v.push_back(Normalized({0, a, b}));
            v.push_back(Normalized({a, b, 0}));
            v.push_back(Normalized({b, 0, a}));
        }
    return v;
}

std::vector<std::array<Vec3, 3>> TrianglesWithEdge(const std::vector<Vec3>& v, float edge) {
    std::vector<std::array<Vec3, 3>> out;
    auto near = [edge](Vec3 a, Vec3 b) { return std::abs(Distance(a, b) - edge) < 1e-3f; };
    // Rising indices visit each trio once, 220 for twelve corners. That order says nothing about
    // which way a triangle winds.
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            for (size_t k = j + 1; k < v.size(); ++k)
                if (near(v[i], v[j]) && near(v[j], v[k]) && near(v[i], v[k]))
                    out.push_back({v[i], v[j], v[k]});
    return out;
}

std::vector<std::array<Vec3, 3>> Icosahedron() {
    const float p = (1 + std::sqrt(5.0f)) / 2;
    // Unscaled, neighbours are 2 apart and about 1.902 from the centre, so on the unit sphere an
    // edge is about 1.051.
    return TrianglesWithEdge(IcosahedronCorners(), 2 / std::sqrt(1 + p * p));
}

std::vector<std::array<Vec3, 3>> Subdivide(const std::vector<std::array<Vec3, 3>>& faces) {
    std::vector<std::array<Vec3, 3>> out;
    for (const auto& f : faces) {
        // Normalising the sum gives the midpoint's direction, so no halving is needed. The new
        // triangles wind the same way as the old one.
        Vec3 ab = Normalized(f[0] + f[1]), bc = Normalized(f[1] + f[2]),
             ca = Normalized(f[2] + f[0]);
        out.push_back({f[0], ab, ca});
        out.push_back({ab, f[1], bc});
        out.push_back({ca, bc, f[2]});
        out.push_back({ab, bc, ca});
    }
    return out;
}

void SmoothSphere(Mesh& m, float radius, int levels, const std::function<Color(Vec3)>& colorAt) {
    auto faces = Icosahedron();
    // Each level multiplies the faces by four: 20, 80, 320, 1280.
    for (int k = 0; k < levels; ++k) faces = Subdivide(faces);
    for (const auto& f : faces) {
        std::uint32_t i[3];
        for (int k = 0; k < 3; ++k) i[k] = m.AddVertex(f[k] * radius, f[k], colorAt(f[k]));
        m.AddTriangle(i[0], i[1], i[2]);
    }
}

void PatchSphere(Mesh& m, float radius, const std::vector<float>& lats,
                 const std::vector<float>& lons, const std::function<Color(int, int)>& colorAt) {
    auto dir = [](float latDeg, float lonDeg) {
        // Latitude 0, longitude 0 is +z; longitude 90 is +x and latitude 90 is +y.
        float la = latDeg * kDegToRad, lo = lonDeg * kDegToRad;
        return Vec3{std::cos(la) * std::sin(lo), std::sin(la), std::cos(la) * std::cos(lo)};
    };
    for (size_t i = 0; i + 1 < lats.size(); ++i)
        for (size_t j = 0; j + 1 < lons.size(); ++j) {
            Color c = colorAt(static_cast<int>(i), static_cast<int>(j));
            Vec3 d[4] = {dir(lats[i], lons[j]), dir(lats[i], lons[j + 1]),
                         dir(lats[i + 1], lons[j + 1]), dir(lats[i + 1], lons[j])};
            std::uint32_t v[4];
            for (int k = 0; k < 4; ++k) v[k] = m.AddVertex(d[k] * radius, d[k], c);
            // At a pole two corners of the patch coincide, so one triangle fills it. The first and
            // last latitudes must therefore be the poles.
            if (i == 0)
                m.AddTriangle(v[0], v[2], v[3]);
            else if (i + 2 == lats.size())
                m.AddTriangle(v[0], v[1], v[2]);
            else
                m.AddQuad(v[0], v[1], v[2], v[3]);
        }
}

std::vector<float> Steps(float from, float to, int count) {
    std::vector<float> out;
    // Steps(-90, 90, 6) gives seven values 30 apart. count is a divisor and must be at least 1.
    for (int k = 0; k <= count; ++k)
        out.push_back(from + (to - from) * static_cast<float>(k) / static_cast<float>(count));
    return out;
}

}  // namespace rw::shapes
