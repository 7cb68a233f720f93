#include "content/Scenes.h"
#include "platform/Registry.h"
#include "run/Top.h"
#include "track/TrackManager2.h"

namespace rw {

namespace {

void DescribeTrackManager2(Registry& r) {
    r.Class<TrackManager2>("TrackManager2")
        .Operation("ExtandTrack", &TrackManager2::ExtandTrack)
        .Field("i", &TrackManager2::i)
        .Field("trackCycle", &TrackManager2::trackCycle)
        .Field("trackPassed", &TrackManager2::trackPassed)
        .Field("emptyStraightTrackRatio", &TrackManager2::emptyStraightTrackRatio)
        .Field("isMined", &TrackManager2::isMined)
        .Field("isObstacleOn", &TrackManager2::isObstacleOn)
        .Snapshot([](const TrackManager2& t, JsonWriter& json) {
            json.Key("pieces").BeginArray();
            const auto& sources = t.pieceSources();
            for (size_t k = 0; k < t.trackPiecesList.size(); ++k) {
                json.BeginObject();
                json.Field("kind", static_cast<int>(t.towardsList[k]));
                json.Field("heading", static_cast<int>(t.directionList[k]));
                json.Field("template",
                           k < sources.size() ? TrackManager2::SourceName(sources[k]) : "?");
                json.Field("alive", static_cast<bool>(t.trackPiecesList[k]));
                json.EndObject();
            }
            json.EndArray();
        });
}

}  // namespace

void RegisterGameClasses(Registry& registry) {
    DescribeTrackManager2(registry);
}

}  // namespace rw
