#include "content/LeaderboardScreen.h"
#include "content/SceneParts.h"
#include "content/Screens.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/services/GameServices.h"
#include "scoring/GPGSAuthentication.h"
#include "scoring/GPGSLeaderboards.h"

namespace rw {

void BuildGameServicesPart(Scene& scene, const ScreenObjects&) {
    GameObject& services = scene.CreateObject("GameServices");
    services.AddComponent<GPGSLeaderboards>();
    services.AddComponent<GPGSAuthentication>();
    BuildLeaderboardScreen(scene);
    if (GameObject* object = scene.Find("LeaderboardButton", true)) {
        if (auto* button = object->GetComponent<Button>()) {
            button->onClick = "GPGSLeaderboards.OpenLeaderboard";
            // Without a client there is no leaderboard to open, and the button says so.
            button->interactable = scene.engine().gameServices() != nullptr;
        }
    }
}

void RegisterGameServicesClasses(Registry& registry) {
    registry.Class<GPGSAuthentication>("GPGSAuthentication")
        .Computed("clientSetUp", [](const GPGSAuthentication& a) {
            return GPGSAuthentication::platform != nullptr &&
                   GPGSAuthentication::platform == a.engine().gameServices();
        });
    registry.Class<GPGSLeaderboards>("GPGSLeaderboards")
        .Operation("UpdateLeaderboardScore", &GPGSLeaderboards::UpdateLeaderboardScore)
        .Operation("OpenLeaderboard", &GPGSLeaderboards::OpenLeaderboard);
    registry.Class<LeaderboardScreen>("LeaderboardScreen")
        .Operation("Close", &LeaderboardScreen::Close)
        .Operation("NextPage", &LeaderboardScreen::NextPage)
        .Operation("PreviousPage", &LeaderboardScreen::PreviousPage)
        .Computed("shown", [](const LeaderboardScreen& s) { return s.shown(); })
        .Computed("signedIn", [](const LeaderboardScreen& s) { return s.signedIn(); })
        .Computed(
            "best",
            [](const LeaderboardScreen& s) { return s.best() ? *s.best() : std::int64_t{-1}; })
        .Computed("page", [](const LeaderboardScreen& s) { return s.page(); })
        .Computed("pages", [](const LeaderboardScreen& s) { return s.pageCount(); })
        .Snapshot([](const LeaderboardScreen& s, JsonWriter& json) {
            json.Key("rows").BeginArray();
            for (const LeaderboardScreen::Row& row : s.rows) {
                if (!row.object->activeSelf()) continue;
                json.BeginObject();
                json.Field("rank", row.rank->text);
                json.Field("player", row.player->text);
                json.Field("score", row.score->text);
                json.Field("date", row.date->text);
                json.EndObject();
            }
            json.EndArray();
        });
}

}  // namespace rw
