/*
 * Keeps named text values and lets a file replace those declared beforehand. Define stores a
 * shipped value with its rule. LoadFile vets the path and the bytes, then passes the text to
 * LoadText, which stores a line's value once its rule's Check returns an empty string. The getters
 * parse the stored text at each call. Define has to run before loading, because a key without a
 * rule is refused as unknown.
 */
#include "platform/Config.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Charconv.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace rw {

namespace {

// Dropping '\r' lets files with CRLF line ends work. The result is a view into s, empty when s is
// all blanks.
std::string_view Trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A value or key from the file for a message: quoted, control bytes as \xNN, cut at 60.
std::string Shown(std::string_view text) {
    return QuotedForMessage(text, 60, false);
}

// Exact, lower-case match; out is untouched on failure. Check and GetBool share it, so a value the
// rule accepts also reads back.
bool ReadBool(std::string_view v, bool& out) {
    if (v == "true" || v == "1" || v == "yes" || v == "on") {
        out = true;
        return true;
    }
    if (v == "false" || v == "0" || v == "no" || v == "off") {
        out = false;
        return true;
    }
    return false;
}

// Fifteen digits keep a limit such as 0.1 from showing as 0.10000000000000001.
std::string Plain(double v) {
    return FormatGeneral(v, 15);
}

}  // namespace

std::string ConfigRule::Check(std::string_view value) const {
    switch (kind) {
        case Kind::Text:
            if (value.empty()) return "is empty";
            if (value.size() > kMaxTextBytes)
                return "is longer than " + std::to_string(kMaxTextBytes) + " bytes";
            for (char c : value) {
                // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
                // test below as control characters.
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || u == 0x7F) return "holds a control character";
            }
            return {};
        case Kind::Bool: {
            bool b = false;
            return ReadBool(value, b) ? std::string() : "is not true or false";
        }
        case Kind::Number: {
            double d = 0;
            const std::string range =
                Plain(min) + " to " + Plain(max) + (unit.empty() ? "" : " ") + unit;
            if (ParseReal(value, d) != std::errc()) return "is not a number (" + range + ")";
            // Both ends are allowed: with 0 to 30, "30" passes and "30.5" is refused.
            if (d < min || d > max) return "is out of range (" + range + ")";
            return {};
        }
        case Kind::Choice: {
            std::string list;
            for (const std::string& c : choices) {
                if (value == c) return {};
                list += (list.empty() ? "" : ", ") + c;
            }
            return "is not one of " + list;
        }
    }
    return "is not allowed";
}

std::string Config::Get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Config::GetBool(const std::string& key, bool fallback) const {
    bool b = fallback;
    // A missing key reads as "", which ReadBool rejects, so it gives the fallback just as
    // unreadable text does.
    return ReadBool(Get(key), b) ? b : fallback;
}

double Config::GetNumber(const std::string& key, double fallback) const {
    double d = 0;
    return ParseReal(Get(key), d) == std::errc() ? d : fallback;
}

void Config::Set(const std::string& key, std::string value) {
    values_[key] = std::move(value);
}

// Calling this again for a key replaces its rule and discards any value loaded since.
void Config::Define(const std::string& key, std::string shipped, ConfigRule rule) {
    values_[key] = std::move(shipped);
    rules_[key] = std::move(rule);
}

// Lines apply in order: after "a = 2", a later valid line for the same key wins, while a refused
// one leaves 2.
void Config::LoadText(std::string_view text, std::string_view source) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        log::Error("configuration: ", source,
                   " starts with a byte-order mark, which is not part of the format; read past it");
        text.remove_prefix(kBom.size());
    }
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // Without the npos case, end + 1 would wrap to 0 on a last line with no newline and the
        // loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before the skip below, so blank and comment lines keep the reported numbers
        // true.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = std::string(source) + ":" + std::to_string(number) + ": ";
        const std::size_t eq = line.find('=');
        // The first '=' splits, so "a = b=c" gives "b=c". A line without '=' and one like "= 5"
        // both end with an empty key.
        const std::string_view key = eq == std::string_view::npos ? "" : Trim(line.substr(0, eq));
        if (key.empty()) {
            log::Error("configuration: ", where, Shown(line),
                       " is not \"key = value\"; the line is skipped");
            continue;
        }
        const std::string_view value = Trim(line.substr(eq + 1));
        const auto rule = rules_.find(key);
        if (rule == rules_.end()) {
            log::Error("configuration: ", where, "unknown key ", Shown(key),
                       "; the line is skipped");
            continue;
        }
        if (std::string why = rule->second.Check(value); !why.empty()) {
            log::Error("configuration: ", where, rule->first, " = ", Shown(value), " ", why,
                       "; using ", Shown(Get(rule->first)));
            continue;
        }
        values_[rule->first] = std::string(value);
    }
}

bool Config::LoadFile(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        error = "cannot read " + path + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    if (fs::is_directory(status)) {
        error = path + " is a folder, not a configuration file";
        return false;
    }
    // A device or a pipe could be endless or block; a configuration is a file.
    if (!fs::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // One byte over the limit is enough to detect a larger file without reading the rest.
    std::string text(kMaxFileBytes + 1, '\0');
    if (in) in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends in eof, which is the normal case; a failed open has no
    // eof and is reported here.
    if (!in && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        error = path + " is larger than " + std::to_string(kMaxFileBytes / 1024) +
                " KiB; a configuration file is a few lines";
        return false;
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        error = path + " is UTF-16 text; save it as UTF-8";
        return false;
    }
    LoadText(text, path);
    return true;
}

}  // namespace rw
