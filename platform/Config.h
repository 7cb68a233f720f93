// The game's configuration: named text values with defaults, read from a "key = value" file
// (lines starting with '#' are comments). Values the product sets outside the code live here:
// service providers, identifiers, test switches.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rw {

// What a configured value may be. A file's value outside it is refused.
struct ConfigRule {
    enum class Kind {
        Text,    // printable, 1 to kMaxTextBytes bytes
        Bool,    // true/false, 1/0, yes/no, on/off
        Number,  // a decimal number within [min, max]
        Choice,  // one of `choices`
    };
    Kind kind = Kind::Text;
    double min = 0, max = 0;
    std::string unit;  // for messages: "seconds"
    std::vector<std::string> choices;

    static constexpr std::size_t kMaxTextBytes = 256;

    // Empty when the value is allowed, else what is wrong with it.
    std::string Check(std::string_view value) const;
};

class Config {
public:
    // Larger files are refused: a configuration is a few lines, and whatever is this big is not
    // one (a log, an image, a device given by mistake).
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    std::string Get(const std::string& key, const std::string& fallback = "") const;
    bool GetBool(const std::string& key, bool fallback) const;
    double GetNumber(const std::string& key, double fallback) const;
    // Sets a value as it is (code and the command line check their own).
    void Set(const std::string& key, std::string value);
    bool Has(const std::string& key) const { return values_.count(key) != 0; }

    // A value a file may set: its shipped value and its rule.
    void Define(const std::string& key, std::string shipped, ConfigRule rule);

    // Adds the file's values over the current ones. False, with why, when the file cannot be used
    // at all (missing or unreadable, a folder, not a regular file, over kMaxFileBytes, UTF-16
    // text); nothing is changed then. Within a usable file, a line that is not "key = value", an
    // unknown key or a value its rule refuses is one error line in the log naming the file, the
    // line and the key; that key keeps the value it had (the shipped one) and the other lines
    // still count. A UTF-8 byte-order mark is read past, with an error line.
    bool LoadFile(const std::string& path, std::string& error);
    // The same for text already read; `source` names it in the error lines.
    void LoadText(std::string_view text, std::string_view source);

private:
    std::map<std::string, std::string> values_;
    std::map<std::string, ConfigRule, std::less<>> rules_;
};

}  // namespace rw
