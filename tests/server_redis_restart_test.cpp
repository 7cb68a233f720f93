// The real server over Redis while Redis goes away and comes back empty, over TCP and over a
// unix socket: a node must outlive the connections it had, keep answering, and stop cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/RedisProcess.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

// A redis-server of our own on a socket in a scratch folder, as scripts/cluster runs one.
class SocketRedis {
public:
    SocketRedis() { Start(); }
    ~SocketRedis() { Stop(); }
    SocketRedis(const SocketRedis&) = delete;
    SocketRedis& operator=(const SocketRedis&) = delete;
    std::string url() const { return "unix://" + socket() + "?db=0"; }
    void Restart() {
        Stop();
        Start();
    }

private:
    std::string socket() const { return (folder_.path() / "redis.sock").string(); }
    void Start() {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string dir = folder_.path().string(), sock = socket();
            execlp("redis-server", "redis-server", "--port", "0", "--unixsocket", sock.c_str(),
                   "--unixsocketperm", "700", "--save", "", "--appendonly", "no", "--dir",
                   dir.c_str(), "--logfile", (dir + "/redis.log").c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(socket())) << "redis-server did not start";
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        std::filesystem::remove(socket());
    }

    TempFolder folder_{"rollway-socket-redis"};
    pid_t pid_ = -1;
};

template <class Redis>
void OutliveARestart(Redis& redis, const std::string& name) {
    SCOPED_TRACE(name);
    ServerProcess s({"storage.redis=" + redis.url()});
    const nlohmann::json device{{"device_id", "device-redis-1"}, {"secret", "secret-of-device-1"}};
    const HttpReply first = s.Post("/v1/signin", device);
    ASSERT_EQ(first.status, 201) << first.body;
    const std::string token = first.Json()["session"];
    struct Call {
        const char* target;
        bool withToken;
        int status;
    };
    const Call calls[] = {{"/v1/me", true, 200},
                          {"/v1/boards/rollway_high_score", false, 200},
                          {"/v1/boards/rollway_high_score/me", true, 404}};
    // Each way a node reaches Redis has a pooled connection open when Redis goes.
    for (const Call& c : calls)
        ASSERT_EQ(s.Get(c.target, c.withToken ? token : "").status, c.status) << c.target;

    redis.Restart();
    // Redis emptied: the session and ranks come from the store again, each call twice so that
    // every broken connection is met.
    for (int round = 0; round < 2; ++round)
        for (const Call& c : calls) {
            const HttpReply r = s.Get(c.target, c.withToken ? token : "");
            EXPECT_EQ(r.status, c.status) << c.target << " " << r.body;
        }
    EXPECT_EQ(s.Post("/v1/signin", device).status, 200);
    // A node killed by writing to a closed connection shows here as a signal's exit status.
    EXPECT_EQ(s.Stop(), 0);
}

TEST(ServerRedisConnections, ANodeOutlivesRedisRestartingEmpty) {
    {
        RedisProcess tcp;
        ASSERT_TRUE(tcp.running());
        OutliveARestart(tcp, "over TCP");
    }
    {
        SocketRedis socket;
        OutliveARestart(socket, "over a unix socket");
    }
}

}  // namespace
}  // namespace rw::test
