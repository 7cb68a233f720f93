// The driver's files: the replays it sends and the submissions it saw acknowledged.
#include <fstream>
#include <sstream>

#include "tests/cluster/Driver.h"

namespace rw::cluster {
namespace {

// Builds the text in two parts: whole groups of three bytes, four characters each, then one padded
// group for a remainder. An empty input gives an empty string.
std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact length, padding included: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap to a huge number
    // for an input of 0 or 1 bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts a byte above 0x7F could be a negative char, and its sign bits would
        // overwrite the other bytes of the group.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

// Appends to out, so the replays of several folders can gather in one list. On a failure the
// entries read before it stay there.
bool LoadReplays(const std::string& folder, std::vector<Replay>& out, std::string& error) {
    std::ifstream list(folder + "/scores");
    if (!list) {
        error = "no list of scores in " + folder;
        return false;
    }
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        Replay r;
        if (!(fields >> r.name >> r.score) || r.name.find('/') != std::string::npos) {
            error = "a line of " + folder + "/scores is not \"NAME SCORE\": " + line.substr(0, 80);
            return false;
        }
        std::ifstream f(folder + "/" + r.name, std::ios::binary);
        std::ostringstream bytes;
        bytes << f.rdbuf();
        // A file that did not open leaves f false, but an empty one opens well, so the bytes are
        // tested too.
        if (!f || bytes.str().empty()) {
            error = "cannot read the replay " + folder + "/" + r.name;
            return false;
        }
        r.base64 = Base64(bytes.str());
        out.push_back(std::move(r));
    }
    if (out.empty()) error = "no replays in " + folder;
    return !out.empty();
}

bool ReadAcks(const std::string& file, std::vector<Ack>& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        Ack a;
        // The order is that of WriteAcks. Fields are split at whitespace, so an empty device, or
        // one with a space in it, would not read back as written.
        if (!(fields >> a.account >> a.device >> a.replay >> a.run >> a.status)) {
            error = "a line of " + file + " is not an acknowledgement: " + line.substr(0, 80);
            return false;
        }
        out.push_back(std::move(a));
    }
    return true;
}

bool WriteAcks(const std::string& file, const std::vector<Ack>& acks, std::string& error) {
    std::ofstream out(file, std::ios::app);
    for (const Ack& a : acks)
        out << a.account << ' ' << a.device << ' ' << a.replay << ' ' << a.run << ' ' << a.status
            << '\n';
    // Flushed before the test, because a full disk may show only when the buffer is written out;
    // the destructor would lose that error.
    out.flush();
    if (!out) error = "cannot write " + file;
    return static_cast<bool>(out);
}

}  // namespace rw::cluster
