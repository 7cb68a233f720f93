#include "platform/store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace rw {

namespace {

// The holder's process id, as it wrote it; empty when unreadable.
std::string Holder(int fd) {
    char buf[32] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return {};
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    for (const char c : text) {
        if (c < '0' || c > '9') return {};
    }
    return std::string(text);
}

}  // namespace

FolderLock FolderLock::Acquire(const std::filesystem::path& dir, Outcome& outcome,
                               std::string& why) {
    const std::filesystem::path file = dir / kFileName;
    // Close-on-exec, so a browser opened from the game does not inherit the lock and hold the
    // folder after the game has quit.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        outcome = Outcome::Unavailable;
        why = "cannot open " + file.string() + ": " + std::strerror(errno);
        return {};
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            outcome = Outcome::InUse;
            const std::string pid = Holder(fd);
            why =
                pid.empty() ? "another running game" : "another running game (process " + pid + ")";
        } else {
            outcome = Outcome::Unavailable;
            why = "cannot lock " + file.string() + ": " + std::strerror(err);
        }
        close(fd);
        return {};
    }
    // The id is only for the message a second game gives; the lock itself is what counts.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = pwrite(fd, pid.data(), pid.size(), 0);
    }
    outcome = Outcome::Held;
    why.clear();
    return FolderLock(fd);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace rw
