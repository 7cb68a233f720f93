// A real redis-server for tests, started by tests/db/redis.sh in a scratch folder on a free
// loopback port, with no persistence, and stopped when the object goes. Restart() stops it and
// starts an empty one on the same port, as a Redis that crashed and came back would be.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Files.h"

namespace rw::test {

class RedisProcess {
public:
    RedisProcess() { Start(""); }
    ~RedisProcess() { Stop(); }
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    const std::string& url() const { return url_; }
    bool running() const { return !url_.empty(); }

    void Restart() {
        const std::size_t colon = url_.rfind(':'), slash = url_.rfind('/');
        const std::string port = url_.substr(colon + 1, slash - colon - 1);
        Stop();
        Start(port);
    }
    void Stop() {
        if (url_.empty()) return;
        Script("stop", "");
        url_.clear();
    }

private:
    std::string Script(const std::string& what, const std::string& port) {
        const std::string cmd = std::string(ROLLWAY_SOURCE_DIR) + "/tests/db/redis.sh " + what +
                                " '" + folder_.path().string() + "' " + port;
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        if (pclose(p) != 0) ADD_FAILURE() << cmd << " failed: " << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    void Start(const std::string& port) {
        url_ = Script("start", port);
        if (!url_.starts_with("redis://")) {
            ADD_FAILURE() << "redis-server did not start: " << url_;
            url_.clear();
        }
    }

    TempFolder folder_{"rollway-redis"};
    std::string url_;
};

}  // namespace rw::test
