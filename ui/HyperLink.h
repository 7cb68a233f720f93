// Opens a web address, bound by the scene to a button, in the browser.
#pragma once

#include <string>
#include <string_view>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class HyperLink : public Behaviour {
public:
    void OpenChannel(std::string url);

    // Only http and https addresses, and none with spaces or control characters: anything else
    // (javascript:, file:, an app's own scheme, a line break that splits a command) is not ours
    // to hand to the system.
    static bool IsOpenable(std::string_view url);
};

// HyperLink's fields and operations, for the snapshot and the script.
void RegisterHyperLink(Registry& registry);

}  // namespace rw
