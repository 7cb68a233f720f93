// The game's procedural meshes against the templates that show them: every name resolves, each
// piece's surface reaches its end marker, turns curve the way their end markers lie, and solids
// face the way they are seen from.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/render/Mesh.h"
#include "platform/store/MemoryStore.h"
#include "track/TrackManager2.h"

namespace rw {
namespace {

namespace sv = scene_values;

class RenderMeshes : public ::testing::Test {
protected:
    RenderMeshes() {
        BuildMeshes(meshes);
        BuildMaterials(engine.materials());
        RegisterScenes(engine);
        engine.LoadSceneNow(kGameScene);
        track = engine.scene().FindObjectOfType<TrackManager2>(true);
    }

    // Every template the generator copies, pieces and pickups.
    std::vector<GameObject*> Templates() const {
        std::vector<GameObject*> out = track->straights;
        out.insert(out.end(), track->easyStraights.begin(), track->easyStraights.end());
        out.insert(out.end(), track->obstacles.begin(), track->obstacles.end());
        out.insert(out.end(), track->powerUps.begin(), track->powerUps.end());
        out.insert(out.end(), {track->lava, track->rightTurning, track->leftTurning, track->coin,
                               track->mine});
        return out;
    }
    std::vector<GameObject*> StraightTypePieces() const {
        std::vector<GameObject*> out = track->straights;
        out.insert(out.end(), track->easyStraights.begin(), track->easyStraights.end());
        out.insert(out.end(), track->obstacles.begin(), track->obstacles.end());
        out.push_back(track->lava);
        return out;
    }
    const Mesh& SurfaceOf(const GameObject& piece) const {
        const MeshRenderer* r = piece.GetComponent<MeshRenderer>();
        EXPECT_NE(r, nullptr) << piece.name() << " shows no surface";
        const Mesh* m = r ? meshes.Find(r->mesh) : nullptr;
        static const Mesh none;
        return m ? *m : none;
    }

    MeshLibrary meshes;
    MemoryStore store;
    Engine engine{store, 7};
    TrackManager2* track = nullptr;
};

void ForEachRenderer(const GameObject& o, const std::function<void(const MeshRenderer&)>& fn) {
    for (const auto& c : o.components())
        if (c->typeId() == TypeIdOf<MeshRenderer>()) fn(static_cast<const MeshRenderer&>(*c));
    for (const Transform* child : o.transform().children())
        ForEachRenderer(child->gameObject(), fn);
}

TEST_F(RenderMeshes, EveryTemplateShowsMeshesAndMaterialsThatExist) {
    std::vector<GameObject*> all = Templates();
    all.push_back(engine.scene().Find("StartPiece"));
    int renderers = 0;
    for (const GameObject* t : all) {
        ASSERT_NE(t, nullptr);
        ForEachRenderer(*t, [&](const MeshRenderer& r) {
            ++renderers;
            EXPECT_NE(meshes.Find(r.mesh), nullptr)
                << t->name() << " shows a missing mesh " << r.mesh;
            EXPECT_NE(engine.materials().Find(r.material), nullptr)
                << t->name() << " uses a missing material \"" << r.material << "\"";
        });
    }
    EXPECT_GT(renderers, static_cast<int>(all.size()));
}

TEST_F(RenderMeshes, EveryPieceKeepsItsEndMarkerFirst) {
    std::vector<GameObject*> pieces = StraightTypePieces();
    pieces.insert(pieces.end(),
                  {track->rightTurning, track->leftTurning, engine.scene().Find("StartPiece")});
    for (const GameObject* p : pieces) {
        ASSERT_GT(p->transform().childCount(), 0);
        EXPECT_EQ(p->transform().GetChild(0)->gameObject().name(), "End") << p->name();
        EXPECT_TRUE(p->transform().GetChild(0)->gameObject().components().empty()) << p->name();
    }
}

// Laid as the generator lays them, pitched nose-down, straights start and end on upright planes
// through their start and end marker, the planes a flat turn starts and ends on: no notch where
// the rails and ledges of a slope meet those of a turn, nor where two straights meet.
TEST_F(RenderMeshes, StraightsLaidPitchedEndOnUprightPlanesLikeTurns) {
    const Quat laid = Quat::Euler(TrackManager2::kStraightPitch, 0, 0);
    const Vec3 ahead{0, 0, 1};
    for (const GameObject* piece : StraightTypePieces()) {
        for (const auto& c : piece->components()) {
            if (c->typeId() != TypeIdOf<MeshRenderer>()) continue;
            const auto* r = static_cast<const MeshRenderer*>(c.get());
            const Mesh* m = meshes.Find(r->mesh);
            ASSERT_TRUE(m && !m->vertices.empty()) << piece->name();
            float lo = std::numeric_limits<float>::max(), hi = -lo;
            for (const Vertex& v : m->vertices) {
                const float along = Dot(laid * v.position, ahead);
                lo = std::min(lo, along);
                hi = std::max(hi, along);
            }
            const float end = Dot(laid * piece->transform().GetChild(0)->localPosition(), ahead);
            EXPECT_NEAR(lo, 0, 1e-3f) << r->mesh;
            EXPECT_NEAR(hi, end, 1e-3f) << r->mesh;
        }
    }
}

// A turn's surface joins its entry at the origin and its exit at the end marker, and stays on the
// side its centre lies.
TEST_F(RenderMeshes, TurnSurfacesJoinTheirEntryAndEndMarker) {
    for (const GameObject* turn : {track->rightTurning, track->leftTurning}) {
        const Mesh& m = SurfaceOf(*turn);
        ASSERT_FALSE(m.vertices.empty());
        const Vec3 end = turn->transform().GetChild(0)->localPosition();
        const float side = end.x < 0 ? -1.0f : 1.0f;
        float toStart = 1e9f, toEnd = 1e9f;
        for (const Vertex& v : m.vertices) {
            toStart = std::min(toStart, Distance(v.position, {}));
            toEnd = std::min(toEnd, Distance(v.position, end));
            EXPECT_GE(v.position.x * side, -1e-3f) << turn->name();
            const float fromCentre = std::hypot(v.position.x, v.position.z - sv::kTurnRadius);
            EXPECT_LE(std::abs(fromCentre - sv::kTurnRadius), sv::kTrackWidth / 2 + 1e-3f);
        }
        EXPECT_LT(toStart, 1e-3f) << turn->name();
        EXPECT_LT(toEnd, 1e-3f) << turn->name();
    }
}

// Triangles face the way the renderer culls by: outwards on solids, inwards on the sky dome.
TEST_F(RenderMeshes, SolidsFaceOutwardsAndTheSkyInwards) {
    struct Case {
        std::string mesh;
        float facing;  // +1 away from the centre, -1 towards it
    };
    std::vector<Case> cases = {{meshes::kSky, -1}};
    for (int k : {0, 1, 2, 3, 4, 7}) cases.push_back({meshes::Ball(k), 1});
    for (const Case& c : cases) {
        const Mesh* m = meshes.Find(c.mesh);
        ASSERT_NE(m, nullptr) << c.mesh;
        int wrong = 0;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            Vec3 a = m->vertices[m->indices[i]].position,
                 b = m->vertices[m->indices[i + 1]].position,
                 d = m->vertices[m->indices[i + 2]].position;
            Vec3 face = Cross(b - a, d - a);
            Vec3 out = (a + b + d) / 3 - m->boundsCentre;
            if (Dot(face, out) * c.facing <= 0 && Length(face) > 1e-9f) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.mesh;
    }
}

TEST_F(RenderMeshes, EveryBallIsItsOwnShape) {
    for (int a = 0; a < meshes::kBallCount; ++a) {
        const Mesh* ma = meshes.Find(meshes::Ball(a));
        ASSERT_NE(ma, nullptr) << meshes::Ball(a);
        EXPECT_GT(ma->boundsRadius, 0.3f);
        EXPECT_LT(ma->boundsRadius, 0.8f);
        for (int b = 0; b < a; ++b) {
            const Mesh* mb = meshes.Find(meshes::Ball(b));
            EXPECT_FALSE(ma->triangleCount() == mb->triangleCount() &&
                         std::abs(ma->boundsRadius - mb->boundsRadius) < 1e-3f)
                << meshes::Ball(a) << " looks like " << meshes::Ball(b);
        }
    }
}

// A mesh's lighter version stands in for it where asked; a mesh made anew drops the lighter
// version of the old one, which would no longer look like it.
TEST(RenderMeshLibrary, LighterVersionsGoWithTheirMesh) {
    MeshLibrary library;
    library.Add("plain").AddVertex({}, {0, 1, 0}, {});
    EXPECT_EQ(library.FindLighter("plain"), library.Find("plain"));
    library.Add("coin");
    Mesh& light = library.AddLighter("coin");
    EXPECT_EQ(library.FindLighter("coin"), &light);
    EXPECT_NE(library.Find("coin"), &light);
    EXPECT_EQ(library.size(), 2u);
    library.Add("coin");
    EXPECT_EQ(library.FindLighter("coin"), library.Find("coin"));
    EXPECT_EQ(library.FindLighter("nothing"), nullptr);
}

TEST(RenderMeshBuilder, TrianglesFaceAlongTheirNormalsWhateverTheCornerOrder) {
    for (bool reversed : {false, true}) {
        Mesh m;
        const Vec3 n{0, 0, -1};
        std::uint32_t a = m.AddVertex({0, 0, 0}, n, {}), b = m.AddVertex({1, 0, 0}, n, {}),
                      c = m.AddVertex({0, 1, 0}, n, {});
        if (reversed)
            m.AddTriangle(a, c, b);
        else
            m.AddTriangle(a, b, c);
        const Vec3 p0 = m.vertices[m.indices[0]].position, p1 = m.vertices[m.indices[1]].position,
                   p2 = m.vertices[m.indices[2]].position;
        EXPECT_GT(Dot(Cross(p1 - p0, p2 - p0), n), 0) << (reversed ? "reversed" : "in order");
    }
}

// The far mountains rise out of the sky's haze: where they meet the dome, their colour is the
// dome's there, so no hard band runs under their silhouette.
TEST_F(RenderMeshes, TheMountainsFootTakesTheSkysColour) {
    const Mesh* sky = meshes.Find(meshes::kSky);
    ASSERT_NE(sky, nullptr);
    auto elevation = [](const Vec3& p) {
        return std::asin(p.y / Length(p)) * 180 / std::numbers::pi_v<float>;
    };
    float domeRadius = 0;
    for (const Vertex& v : sky->vertices) domeRadius = std::max(domeRadius, Length(v.position));
    std::vector<Color> domeAtFoot;
    int feet = 0;
    for (const Vertex& v : sky->vertices)
        if (std::abs(Length(v.position) - domeRadius) < 0.01f &&
            std::abs(elevation(v.position) + 4) < 0.01f)
            domeAtFoot.push_back(v.color);
    ASSERT_FALSE(domeAtFoot.empty());
    for (const Vertex& v : sky->vertices) {
        const float r = Length(v.position);
        // The mountains' layer, just inside the dome; their foot stands 4 degrees down.
        if (r > domeRadius * 0.99f || r < domeRadius * 0.98f) continue;
        if (std::abs(elevation(v.position) + 4) > 0.01f) continue;
        ++feet;
        const Color& dome = domeAtFoot.front();
        EXPECT_NEAR(v.color.r, dome.r, 1e-4f);
        EXPECT_NEAR(v.color.g, dome.g, 1e-4f);
        EXPECT_NEAR(v.color.b, dome.b, 1e-4f);
    }
    EXPECT_GT(feet, 100) << "the foot of every ridge segment";
}

}  // namespace
}  // namespace rw
