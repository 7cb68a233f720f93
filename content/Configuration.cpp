/*
 * Registers the shipped value of each configuration key together with the rule for values that may
 * replace it. The small helpers build the rules and SetDefaultConfiguration passes them to
 * Config::Define; the shipped values keep their own rules, as "2" lies within 0 to 3600 seconds.
 */
#include "content/Configuration.h"

#include "platform/Config.h"

namespace rw {

namespace {

// Sets nothing, so it rests on the defaults of ConfigRule.
ConfigRule Text() {
    return {};
}

ConfigRule Bool() {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Bool;
    return r;
}

// The lower bound is always 0; only the upper one is the caller's.
ConfigRule Seconds(double most) {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Number;
    r.min = 0;
    r.max = most;
    r.unit = "seconds";
    return r;
}

ConfigRule Choice(std::vector<std::string> choices) {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Choice;
    r.choices = std::move(choices);
    return r;
}

constexpr double kHour = 3600;

}  // namespace

void SetDefaultConfiguration(Config& c) {
    using namespace config_keys;
    c.Define(kAdsProvider, "house", Choice({"house", "never", "fail", "instant"}));
    c.Define(kAdsGameId, "rollway-house", Text());
    c.Define(kAdsTestMode, "false", Bool());
    c.Define(kAdsDefaultPlacement, "rewardedVideo", Text());
    c.Define(kAdsHouseLoadDelay, "2", Seconds(kHour));
    c.Define(kAdsHouseRewardAfter, "5", Seconds(kHour));
    c.Define(kServicesProvider, "auto", Choice({"auto", "local", "offline", "online"}));
    c.Define(kServicesUrl, "", Text());
    c.Define(kLeaderboardHighScore, "rollway_high_score", Text());
    c.Define(kDevMenu, "false", Bool());
}

}  // namespace rw
