#include "platform/services/PlayerName.h"

#include "platform/ui/Font.h"

namespace rw {

std::string CapPlayerName(std::string_view name) {
    std::size_t pos = 0;
    for (int length = 0; pos < name.size() && length < kMaxPlayerNameLength; ++length)
        NextCodePoint(name, pos);
    return std::string(name.substr(0, pos));
}

}  // namespace rw
