// The cluster's load and its checks: accounts that sign in and send runs with real replays
// through the balancer, retrying as the game's client does, and an account of every answer
// that acknowledged a run, to be checked against the boards at the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rw::cluster {

struct Options {
    std::string host;
    unsigned short port = 0;
    std::string board = "rollway_high_score";
    std::vector<std::string> replays;  // folders of replays and their "scores" lists
    std::string prefix = "load";
    int accounts = 10;
    int copies = 1;   // clients sending each replay of an account at once
    int threads = 8;  // clients at a time
    int seconds = 120;
    int rate = 0;                   // submissions a second in all, 0 for as fast as the clients go
    std::vector<std::string> acks;  // written by load and ticket, read by check
    std::string expected;           // check: the board it expects, for a comparison elsewhere
    std::string game;               // ticket: the game, to record a run on the ticket's seed
};

// A replay to send and the score the server must compute for it.
struct Replay {
    std::string name;
    std::string base64;
    std::int64_t score = 0;
};

// One acknowledged submission.
struct Ack {
    std::int64_t account = 0;
    std::string device;
    std::string replay;
    std::int64_t run = 0;
    int status = 0;
};

// Replays and scores of a folder whose "scores" file lists "NAME SCORE" a line.
bool LoadReplays(const std::string& folder, std::vector<Replay>& out, std::string& error);
bool ReadAcks(const std::string& file, std::vector<Ack>& out, std::string& error);
bool WriteAcks(const std::string& file, const std::vector<Ack>& acks, std::string& error);

// Each returns the process's exit status.
int RunLoad(const Options& o);
int RunCheck(const Options& o);
int RunTicketTwice(const Options& o);

}  // namespace rw::cluster
