// The game's configuration: named text values with defaults, read from a "key = value" file
// (lines starting with '#' are comments). Values the product sets outside the code live here:
// service providers, identifiers, test switches.
#pragma once

#include <map>
#include <string>

namespace rw {

class Config {
public:
    std::string Get(const std::string& key, const std::string& fallback = "") const;
    bool GetBool(const std::string& key, bool fallback) const;
    double GetNumber(const std::string& key, double fallback) const;
    void Set(const std::string& key, std::string value);
    bool Has(const std::string& key) const { return values_.count(key) != 0; }

    // Adds the file's values over the current ones. False, with the line that is wrong or why the
    // file cannot be read, when it cannot be used; nothing is changed then.
    bool LoadFile(const std::string& path, std::string& error);
    bool LoadText(const std::string& text, std::string& error);

private:
    std::map<std::string, std::string> values_;
};

}  // namespace rw
