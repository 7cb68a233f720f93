// The real rollway-server for tests: started on a free loopback port with its own data folder and
// ticket key, stopped (SIGTERM, then waited for) when the object goes; and a small HTTP client
// that opens one connection per request, as simple clients do. Its standard error goes to a file
// in its folder (Log()) when asked.
//
// With ROLLWAY_TEST_CLUSTER naming a running cluster's folder (scripts/cluster start DIR), a
// server asked for with the defaults is that cluster instead, through its balancer: emptied for
// each test (tests/cluster/deployment.sh), so the same cases run on PostgreSQL, Redis and several
// nodes. A test that needs settings of its own still gets a server of its own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace rw::test {

struct HttpReply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpCall {
    HttpCall(std::string m, std::string t, std::string b = "", std::string tok = "",
             std::string type = "application/json",
             std::vector<std::pair<std::string, std::string>> h = {})
        : method(std::move(m)),
          target(std::move(t)),
          body(std::move(b)),
          token(std::move(tok)),
          contentType(std::move(type)),
          headers(std::move(h)) {}
    std::string method;
    std::string target;
    std::string body;
    std::string token;  // sent as a bearer token when set
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

class ServerProcess {
public:
    // `sets` are --set KEY=VALUE pairs over the test defaults (no rate limits).
    // `args` come after the defaults and win over them ("--log", "info").
    explicit ServerProcess(std::vector<std::string> sets = {}, std::vector<std::string> args = {},
                           bool keepLog = false)
        : sets_(std::move(sets)), args_(std::move(args)), keepLog_(keepLog) {
        WriteBytes(folder_.path() / "key",
                   "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
        const char* cluster = std::getenv("ROLLWAY_TEST_CLUSTER");
        if (cluster && *cluster && sets_.empty() && args_.empty() && !keepLog_) {
            cluster_ = cluster;
            UseCluster();
            return;
        }
        Start();
    }
    // Stopped and started again on the same data folder, as after a deploy.
    void Restart() {
        Stop();
        port_ = 0;
        Start();
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // SIGTERM and the exit status (0 for a clean stop).
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Sends a signal without waiting.
    void Signal(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }
    // Waits up to `seconds` for the process to end; its exit status, or -1 if it still runs.
    int WaitExit(double seconds) {
        if (pid_ <= 0) return -1;
        for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }
    // What it wrote to standard error so far (with keepLog).
    std::string Log() const { return ReadBytes(folder_.path() / "server.log"); }

    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path database() const { return folder_.path() / "data" / "server.sqlite"; }
    // The first column of the first row `sql` gives, from the server's database, whichever it is
    // (SQLite's file, or the cluster's PostgreSQL); empty when there is none.
    std::string QueryOne(const std::string& sql) const;
    // The cluster's folder when this is the cluster, else empty.
    const std::string& cluster() const { return cluster_; }

    // One request on a connection of its own; a failure to connect or read fails the test.
    HttpReply Call(const HttpCall& call) const;
    // What the server answers to raw bytes on one connection, read until it closes.
    std::string RawExchange(const std::string& bytes) const;
    HttpReply Get(const std::string& target, const std::string& token = "") const {
        return Call({"GET", target, "", token});
    }
    HttpReply Post(const std::string& target, const nlohmann::json& body,
                   const std::string& token = "") const {
        return Call({"POST", target, body.dump(), token});
    }

private:
    void UseCluster();
    void Start() {
        std::vector<std::string> args = {
            ROLLWAY_SERVER_BINARY,
            "--data",
            (folder_.path() / "data").string(),
            "--port",
            "0",
            "--log",
            "error",
            "--set",
            "server.ticketKeyFile=" + (folder_.path() / "key").string(),
            "--set",
            "server.rate.address.perSecond=0",
            "--set",
            "server.rate.account.perSecond=0"};
        for (const std::string& s : sets_) {
            args.push_back("--set");
            args.push_back(s);
        }
        args.insert(args.end(), args_.begin(), args_.end());
        const std::string logPath = (folder_.path() / "server.log").string();
        int out[2];
        if (pipe(out) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (keepLog_) {
                const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                if (fd >= 0) dup2(fd, STDERR_FILENO);
            }
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line names the port; a server that cannot start closes the pipe instead.
        FILE* f = fdopen(out[0], "r");
        char line[256] = {};
        if (f && std::fgets(line, sizeof line, f)) {
            const std::string s = line;
            const std::size_t colon = s.rfind(':');
            if (s.starts_with("rollway-server listening on") && colon != std::string::npos)
                port_ = std::stoi(s.substr(colon + 1));
        }
        if (f) std::fclose(f);
        if (port_ == 0) ADD_FAILURE() << "rollway-server did not start";
    }

    std::vector<std::string> sets_, args_;
    bool keepLog_ = false;
    std::string cluster_;
    TempFolder folder_{"rollway-server"};
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace rw::test
