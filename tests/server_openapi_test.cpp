// The server against its published API (docs/openapi.json): every documented path, method and
// status is called, and each answer has the documented status, type and shape.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "server/Crypto.h"
#include "tests/support/HttpConnection.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

using nlohmann::json;

// Why `value` does not fit `schema` (a small part of JSON Schema: $ref, type, nullable, enum,
// required, properties, items), or empty.
std::string Misfit(const json& doc, const json& schema, const json& value, const std::string& at) {
    // A reference is followed by its last path segment only, so it must name an entry of
    // components/schemas that exists. Other keywords beside it, such as nullable, are ignored.
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        return Misfit(doc, doc["components"]["schemas"][ref.substr(ref.rfind('/') + 1)], value, at);
    }
    // Has to come before the type test, which would reject null for every named type.
    if (value.is_null() && schema.value("nullable", false)) return {};
    const std::string type = schema.value("type", "");
    // A schema without a type accepts any value. "number" takes whole numbers as well, while
    // "integer" refuses 1.0, and a type name not listed here never fits.
    const bool fits =
        type.empty() || (type == "object" && value.is_object()) ||
        (type == "array" && value.is_array()) || (type == "string" && value.is_string()) ||
        (type == "integer" && value.is_number_integer()) ||
        (type == "number" && value.is_number()) || (type == "boolean" && value.is_boolean());
    if (!fits) return at + " is not " + type + ": " + value.dump().substr(0, 80);
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end())
        return at + " is not one of " + schema["enum"].dump();
    // Members that the schema does not mention are not reported, and optional ones are checked
    // only when present.
    if (value.is_object()) {
        for (const json& r : schema.value("required", json::array()))
            if (!value.contains(r.get<std::string>())) return at + " lacks " + r.get<std::string>();
        // Kept in a named variable because items() refers to the object it is called on. Called on
        // the temporary that value() returns, it could be left dangling inside the loop.
        const json properties = schema.value("properties", json::object());
        for (const auto& [name, sub] : properties.items())
            if (value.contains(name))
                if (std::string why = Misfit(doc, sub, value[name], at + "." + name); !why.empty())
                    return why;
    }
    // The path grows with each level, so a misfit deep inside reads like "body.a[2].b". An empty
    // array fits any item schema.
    if (value.is_array() && schema.contains("items"))
        for (std::size_t i = 0; i < value.size(); ++i)
            if (std::string why =
                    Misfit(doc, schema["items"], value[i], at + "[" + std::to_string(i) + "]");
                !why.empty())
                return why;
    return {};
}

TEST(ServerOpenApi, EveryDocumentedAnswerIsGivenInItsDocumentedShape) {
    const std::string text =
        ReadBytes(std::filesystem::path(ROLLWAY_SOURCE_DIR) / "docs/openapi.json");
    // The last argument turns exceptions off: a syntax error gives a discarded value, which the
    // next line reports.
    const json doc = json::parse(text, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << "docs/openapi.json is not JSON";

    // Small enough that the 5000-byte bodies below exceed it, yet the recorded replays must still
    // fit after base64 encoding.
    ServerProcess s({"server.maxBodyBytes=4096"});
    // At 0.001 a second a spent allowance takes 1000 seconds to regain one call, so it does not
    // refill during the test. The metrics range leaves out the address the test calls from, which
    // gives the 403.
    ServerProcess limited({"server.rate.address.perSecond=0.001", "server.rate.address.burst=5",
                           "server.rate.account.perSecond=0.001", "server.rate.account.burst=1",
                           "server.metricsFrom=10.0.0.0/8"});
    // Called until the limit answers (a few calls at most).
    auto untilLimited = [](const std::function<HttpReply()>& call) {
        HttpReply r;
        for (int i = 0; i < 10 && r.status != 429; ++i) r = call();
        return r;
    };
    auto signIn = [&](const std::string& device) {
        return s.Post("/v1/signin", {{"device_id", device}, {"secret", "secret-of-" + device}})
            .Json()["session"]
            .get<std::string>();
    };
    // Creates the account that later makes the same sign-in answer 200 instead of 201.
    const std::string token = signIn("device-open-1");
    const std::string nobody = signIn("device-open-2");  // signed in, never ran
    const std::string replay = RecordedReplay(5, 600);
    const json runBody{
        {"board", "rollway_high_score"}, {"offline", true}, {"replay", server::ToBase64(replay)}};
    // Sent before the table runs and its reply kept, because a body can be new only once: the
    // first submission answers 202 and the same body sent again answers 200.
    const HttpReply accepted = s.Post("/v1/runs", runBody, token);
    const std::string run = "/v1/runs/" + std::to_string(accepted.Json().value("run_id", 0));
    // The run is judged after the reply, so this polls without a token for up to 500 times 20 ms,
    // about 10 s. If it never becomes readable, the 200 case for the run fails below.
    for (int i = 0; i < 500 && s.Get(run).status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The journal claims one coin more than was recorded. Another recording is used so that this
    // does not count as a repeat of the accepted run.
    const json rejectedBody{
        {"board", "rollway_high_score"},
        {"offline", true},
        {"replay", server::ToBase64(EditedReplay(RecordedReplay(6, 600),
                                                 [](replay::Journal& j) { j.coins += 1; }))}};
    // Nothing waits for this one, so the 401 expected below must hold whether or not the replay
    // has been judged by then.
    const std::string rejected =
        "/v1/runs/" +
        std::to_string(s.Post("/v1/runs", rejectedBody, token).Json().value("run_id", 0));
    const std::string board = "/v1/boards/rollway_high_score";
    // The secret must equal the one signIn builds for this device, or the 200 case would answer
    // 403.
    const json okSignIn{{"device_id", "device-open-1"}, {"secret", "secret-of-device-open-1"}};

    using Make = std::function<HttpReply()>;
    // Each name is "method path status", spelled exactly as the keys collected from the document.
    // The calls are made later, in this order, and several depend on what earlier ones did.
    const std::vector<std::pair<std::string, Make>> calls = {
        {"get /healthz 200", [&] { return s.Get("/healthz"); }},
        {"get /readyz 200", [&] { return s.Get("/readyz"); }},
        {"get /readyz 503",
         [&] {
             // Asked on a connection opened before the node was told to stop, while it
             // finishes a request it has in hand.
             ServerProcess stopping;
             // Both connections must be open before the signal, since the node refuses new ones
             // once it is stopping.
             Connection slow(stopping.port()), probe(stopping.port());
             StartSlowSignIn(slow);
             // The slow request has to be in hand before the signal, or nothing would keep the
             // process alive to answer the probe. ASSERT_TRUE cannot be used here because it
             // returns void from a lambda that returns a reply.
             EXPECT_TRUE(SlowRequestInHand(stopping));
             stopping.Signal(SIGTERM);
             // Waits up to about 10 s for new connections to be refused, which shows that the
             // signal has taken effect.
             for (int i = 0; i < 1000 && !Refused(stopping.port()); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             return probe.Get("/readyz");
         }},
        {"get /metrics 200", [&] { return s.Get("/metrics"); }},
        {"get /metrics 403", [&] { return limited.Get("/metrics"); }},
        {"get /v1/health 200", [&] { return s.Get("/v1/health"); }},
        {"post /v1/signin 200", [&] { return s.Post("/v1/signin", okSignIn); }},
        {"post /v1/signin 201",
         [&] {
             // This device appears nowhere else, so the sign-in creates an account.
             return s.Post("/v1/signin",
                           {{"device_id", "device-open-3"}, {"secret", "0123456789abcdef"}});
         }},
        {"post /v1/signin 400",
         [&] {
             return s.Call({"POST", "/v1/signin", "{"});
         }},
        {"post /v1/signin 403",
         [&] {
             // The device already exists with another secret, hence 403 and not a new account.
             return s.Post("/v1/signin",
                           {{"device_id", "device-open-1"}, {"secret", "0123456789abcdef"}});
         }},
        {"post /v1/signin 413",
         [&] {
             // The body is not JSON either, but the size has to be judged first to give 413
             // instead of 400.
             return s.Call({"POST", "/v1/signin", std::string(5000, ' ')});
         }},
        {"post /v1/signin 415",
         [&] {
             return s.Call({"POST", "/v1/signin", "x", "", "text/plain"});
         }},
        {"get /v1/me 200", [&] { return s.Get("/v1/me", token); }},
        {"get /v1/me 401", [&] { return s.Get("/v1/me"); }},
        {"delete /v1/me 401",
         [&] {
             return s.Call({"DELETE", "/v1/me"});
         }},
        {"put /v1/me/name 200",
         [&] {
             return s.Call({"PUT", "/v1/me/name", R"({"name":"Open"})", token});
         }},
        {"put /v1/me/name 400",
         [&] {
             return s.Call({"PUT", "/v1/me/name", R"({"name":""})", token});
         }},
        {"put /v1/me/name 401",
         [&] {
             return s.Call({"PUT", "/v1/me/name", R"({"name":"x"})"});
         }},
        {"post /v1/tickets 201", [&] { return s.Post("/v1/tickets", json::object(), token); }},
        {"post /v1/tickets 401", [&] { return s.Post("/v1/tickets", json::object()); }},
        {"post /v1/runs 200", [&] { return s.Post("/v1/runs", runBody, token); }},
        {"post /v1/runs 202", [&] { return accepted; }},
        {"post /v1/runs 400",
         [&] {
             // Valid JSON, but an array where an object is expected.
             return s.Call({"POST", "/v1/runs", "[]", token});
         }},
        {"post /v1/runs 401", [&] { return s.Post("/v1/runs", runBody); }},
        {"post /v1/runs 404",
         [&] {
             // The replay is empty too, so a 404 shows that the board is looked up before the
             // replay is judged.
             return s.Post("/v1/runs", {{"board", "x"}, {"offline", true}, {"replay", ""}}, token);
         }},
        {"post /v1/runs 413",
         [&] {
             return s.Call({"POST", "/v1/runs", std::string(5000, ' '), token});
         }},
        {"post /v1/runs 422",
         [&] {
             // Well-formed base64 that holds no replay, so the request is understood and only its
             // content is refused.
             return s.Post("/v1/runs",
                           {{"board", "rollway_high_score"}, {"offline", true}, {"replay", "AAAA"}},
                           token);
         }},
        {"get /v1/runs/{run_id} 200", [&] { return s.Get(run); }},
        {"get /v1/runs/{run_id} 401", [&] { return s.Get(rejected); }},
        {"get /v1/runs/{run_id} 404", [&] { return s.Get("/v1/runs/987654", token); }},
        {"get /v1/runs/{run_id}/replay 200", [&] { return s.Get(run + "/replay"); }},
        {"get /v1/runs/{run_id}/replay 404", [&] { return s.Get("/v1/runs/987654/replay"); }},
        {"get /v1/boards 200", [&] { return s.Get("/v1/boards"); }},
        {"get /v1/boards/{board} 200", [&] { return s.Get(board + "?period=week&limit=1"); }},
        {"get /v1/boards/{board} 400", [&] { return s.Get(board + "?limit=0"); }},
        {"get /v1/boards/{board} 404", [&] { return s.Get("/v1/boards/nope"); }},
        {"get /v1/boards/{board}/me 200", [&] { return s.Get(board + "/me", token); }},
        {"get /v1/boards/{board}/me 400", [&] { return s.Get(board + "/me?period=year", token); }},
        {"get /v1/boards/{board}/me 401", [&] { return s.Get(board + "/me"); }},
        {"get /v1/boards/{board}/me 404", [&] { return s.Get(board + "/me", nobody); }},
        // Last: these spend the limits and the account.
        {"post /v1/tickets 429",
         [&] {
             // The limited server has accounts of its own, so a token from the other one would not
             // do. This case must precede the sign-in limit, which would leave no way to get a
             // session here.
             const std::string t = limited.Post("/v1/signin", okSignIn).Json().value("session", "");
             return untilLimited([&] { return limited.Post("/v1/tickets", json::object(), t); });
         }},
        {"post /v1/signin 429",
         [&] { return untilLimited([&] { return limited.Post("/v1/signin", okSignIn); }); }},
        {"delete /v1/me 204",
         [&] {
             // Deletes the second account, after the case that needs it for a board without an
             // entry. The first account's token stays valid.
             return s.Call({"DELETE", "/v1/me", "", nobody});
         }},
    };
    std::set<std::string> documented;
    // Each key under a path is taken as a method, so the document must not keep shared entries
    // such as parameters at that level.
    for (const auto& [path, methods] : doc["paths"].items())
        for (const auto& [method, op] : methods.items())
            for (const auto& [status, answer] : op["responses"].items())
                documented.insert(method + " " + path + " " + status);
    for (const auto& [name, make] : calls) {
        SCOPED_TRACE(name);
        // Erasing ticks the answer off. It yields 0 for a name the document lacks and also for one
        // listed twice in the table.
        EXPECT_EQ(documented.erase(name), 1u) << "not in docs/openapi.json";
        std::istringstream words(name);
        std::string method, path, status;
        words >> method >> path >> status;
        const json& answer = doc["paths"][path][method]["responses"][status];
        const HttpReply r = make();
        EXPECT_EQ(r.status, std::stoi(status)) << r.body;
        // An answer documented without content, such as a 204, must have an empty body.
        if (!answer.contains("content")) {
            EXPECT_TRUE(r.body.empty()) << r.body;
            continue;
        }
        const json& content = answer["content"];
        // Only the first documented media type is compared, and the header must equal it exactly,
        // with no charset added.
        const std::string mime = content.begin().key();
        const json& media = content.begin().value();
        EXPECT_EQ(r.Header("content-type"), mime);
        // Other types are checked by status and header alone, since there is no JSON to hold
        // against a schema.
        if (mime != "application/json") continue;
        const json body = r.Json();
        EXPECT_EQ(Misfit(doc, media["schema"], body, "body"), "") << r.body;
        if (status == "429") {
            // A wait of 0 would invite the client to try again at once.
            EXPECT_GE(std::stoi(r.Header("retry-after")), 1);
        }
    }
    // What is left was documented but has no call in the table, so adding an answer to the
    // document fails this test until a call is added.
    for (const std::string& missing : documented) ADD_FAILURE() << missing << " is never called";
}

}  // namespace
}  // namespace rw::test
