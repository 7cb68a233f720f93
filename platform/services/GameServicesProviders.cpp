#include "platform/services/GameServices.h"

namespace rw {

std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& name, const Config&,
                                                           const std::string&, std::string& error) {
    error = "no game-services provider \"" + name + "\" in this build";
    return nullptr;
}

}  // namespace rw
