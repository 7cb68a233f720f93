// The browser's game services: the page has no SQLite, so there is no local leaderboard here and
// every name plays offline (sign-in fails, the best score stays in the saved state).
#include "platform/Log.h"
#include "platform/services/GameServicesProviders.h"

namespace rw {

std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& name, const Config&,
                                                           const std::string&, std::string& error) {
    if (name.empty() || name == "local" || name == "offline") {
        if (name != "offline") log::Info("game services: the web build plays offline");
        return std::make_unique<OfflineGameServices>();
    }
    error = "no game-services provider \"" + name + "\" (the web build has: offline)";
    return nullptr;
}

}  // namespace rw
