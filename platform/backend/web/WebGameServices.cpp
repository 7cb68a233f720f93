// The browser's game services: the page has no SQLite, so there is no local leaderboard here: the
// online provider over the browser's fetch where a server's address is configured, else offline
// (sign-in fails, the best score stays in the saved state).
#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/services/GameServicesProviders.h"
#include "platform/services/OnlineGameServices.h"

namespace rw {

std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& requested,
                                                           const Config& config, const std::string&,
                                                           std::string& error) {
    const std::string name = ResolveProvider(requested, config);
    if (name == "online") {
        const std::string url = ServerUrl(config.Get(OnlineGameServices::kUrlKey), error);
        if (url.empty()) {
            error = "the online provider needs the server's address in " +
                    std::string(OnlineGameServices::kUrlKey) + ": " + error;
            return nullptr;
        }
        return std::make_unique<OnlineGameServices>(url, MakeHttpTransport(), "Player");
    }
    if (name == "local" || name == "offline") {
        if (name != "offline") log::Info("game services: the web build plays offline");
        return std::make_unique<OfflineGameServices>();
    }
    error = "no game-services provider \"" + name + "\" (the web build has: offline, online)";
    return nullptr;
}

}  // namespace rw
