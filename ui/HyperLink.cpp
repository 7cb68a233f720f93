/*
 * Checks an address with IsOpenable before handing it to the engine; a refused address and a
 * browser that fails to open are both logged, and neither is reported to the caller.
 */
#include "ui/HyperLink.h"

#include <cctype>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"

namespace rw {

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool HyperLink::IsOpenable(std::string_view url) {
    // The colon is part of the prefix: "HTTPS:" passes, "httpx:" does not.
    if (!StartsWithNoCase(url, "http:") && !StartsWithNoCase(url, "https:")) return false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        // Covers the space, tabs, line breaks and the other ASCII controls, plus delete.
        if (c <= 0x20 || c == 0x7f) return false;
        // U+0080 to U+009F in UTF-8: the C1 controls, next-line among them.
        if (c == 0xc2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(url[i + 1]) <= 0x9f)
            return false;
    }
    return true;
}

void HyperLink::OpenChannel(std::string url) {
    if (!IsOpenable(url)) {
        log::Error("refusing to open \"", url,
                   "\": only http and https addresses without spaces are opened");
        return;
    }
    if (!engine().OpenUrl(url)) log::Error("the browser did not open ", url);
}

void RegisterHyperLink(Registry& r) {
    r.Class<HyperLink>("HyperLink").Operation("OpenChannel", &HyperLink::OpenChannel);
}

}  // namespace rw
