/*
 * Registers the marker type by name alone, with no fields or operations.
 */
#include "ads/ReviveAdsManager.h"

#include "platform/Registry.h"

namespace rw {
void RegisterReviveAdsManager(Registry& r) {
    r.Class<ReviveAdsManager>("ReviveAdsManager");
}

}  // namespace rw
