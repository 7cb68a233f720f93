/*
 * Each call of the returned function rewrites one fixed file, starts the program on it and returns
 * without waiting for the window to close. Failures are logged and end that call only.
 */
#include "app/ReplayWatch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/Log.h"

extern char** environ;

namespace rw {

std::function<void(std::string replay)> WatchInAWindow(std::string program, std::string folder) {
    return [program = std::move(program), folder = std::move(folder)](std::string replay) {
        namespace fs = std::filesystem;
        // With the error_code form a missing temporary folder does not throw: the path is then
        // empty and the file goes to the working directory.
        std::error_code ec;
        const fs::path dir = folder.empty() ? fs::temp_directory_path(ec) : fs::path(folder);
        const fs::path file = dir / "watched.rwreplay";
        {
            // The enclosing block closes the stream, which flushes it, before the new process is
            // started to read the file.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(replay.data(), static_cast<std::streamsize>(replay.size()));
            if (!out) {
                log::Error("leaderboard: cannot keep the replay to watch in ", file.string());
                return;
            }
        }
        std::string path = file.string();
        // Captures are const in this lambda; the copy supplies argv's non-const pointer.
        std::string self = program;
        std::string flag = "--replay";
        std::vector<char*> argv = {self.data(), flag.data(), path.data(), nullptr};
        pid_t child = 0;
        if (const int rc =
                posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);
            rc != 0) {
            log::Error("leaderboard: cannot start the replay's window (", rc, ")");
            return;
        }
        log::Info("leaderboard: watching ", path, " in a window of its own");
        // Reaped when it closes, so no finished watch lingers as a zombie.
        std::thread([child] {
            int status = 0;
            waitpid(child, &status, 0);
        }).detach();
    };
}

}  // namespace rw
