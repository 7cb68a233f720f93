// One running game per data folder: an advisory lock on a file in the folder, held as long as the
// object lives and let go by the system when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <string>

namespace rw {

class FolderLock {
public:
    static constexpr const char* kFileName = "rollway.lock";

    enum class Outcome {
        Held,         // this process holds the folder
        InUse,        // another process holds it
        Unavailable,  // the lock file cannot be made or locked here (read-only folder, no locks)
    };

    // Takes the lock on dir/rollway.lock without waiting. `why` says what stands in the way when
    // the outcome is not Held (for InUse: which process, as far as it wrote its id).
    static FolderLock Acquire(const std::filesystem::path& dir, Outcome& outcome, std::string& why);

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace rw
