#include "platform/Config.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rw {

namespace {
std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

std::string Config::Get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Config::GetBool(const std::string& key, bool fallback) const {
    std::string v = Get(key);
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return false;
    return fallback;
}

double Config::GetNumber(const std::string& key, double fallback) const {
    std::string v = Get(key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(v.c_str(), &end);
    if (errno != 0 || end != v.c_str() + v.size() || !std::isfinite(d)) return fallback;
    return d;
}

void Config::Set(const std::string& key, std::string value) {
    values_[key] = std::move(value);
}

bool Config::LoadText(const std::string& text, std::string& error) {
    std::map<std::string, std::string> read;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? "" : Trim(t.substr(0, eq));
        if (key.empty()) {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        read[key] = Trim(t.substr(eq + 1));
    }
    for (auto& [k, v] : read) values_[k] = std::move(v);
    return true;
}

bool Config::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!LoadText(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace rw
