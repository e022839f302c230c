/*
 * Checks the login path with real programs, and what the server reports about its key file.
 * Clients print one JSON event per line, which is gathered by kind and compared between login,
 * spawn and account. The server's side is read from its log after it has been terminated.
 */
#include "engine/json/Json.hpp"

#include "tests/e2e/LoopbackStack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace {

using namespace std::chrono_literals;
using e2e::LoopbackStack;
using e2e::Process;
using Event = engine::json::Value;

/// Reads the client's events until one of the given kind arrives (or the output ends).
std::map<std::string, Event> ReadEventsUntil(Process& client, const std::string& last) {
    // Keyed by kind, so a later event replaces an earlier one of the same kind.
    std::map<std::string, Event> events;
    // The 20 s apply to each line and not to the whole wait, so a client that keeps printing can
    // take longer.
    while (auto line = client.ReadLine(20s)) {
        engine::json::ParsedText parsed = engine::json::Parse(*line);
        // Output that is not a JSON object is passed over and does not end the reading.
        if (!parsed.error.empty() || !parsed.value.is_object()) continue;
        const std::string kind = parsed.value.value("event", "");
        events[kind] = parsed.value;
        // A failed login or a lost connection ends the wait early. The missing kinds then fail the
        // caller's checks without waiting for the timeout.
        if (kind == last || kind == "disconnected" || kind == "loginFailed") break;
    }
    return events;
}

TEST(EndToEnd, ScriptedClientsLogInConnectEncryptedAuthenticateSpawnApartAndGetTheirAccounts) {
    const std::string password = "e2e password 1";
    LoopbackStack stack({"mia", "bob"}, password);
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));

    std::vector<std::map<std::string, Event>> runs;
    std::vector<std::unique_ptr<Process>> clients;
    for (const char* name : {"mia", "bob"}) {
        clients.push_back(stack.StartClient(name, port));
        // Waiting for mia's account before bob starts means she is already in the lobby when he
        // spawns, which the distance check below relies on.
        runs.push_back(ReadEventsUntil(*clients.back(), "account"));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        auto& events = runs[i];
        // Presence is asserted first because operator[] on the map would insert an empty value for
        // a missing kind.
        ASSERT_TRUE(events.contains("login"));
        ASSERT_TRUE(events.contains("connected"));
        ASSERT_TRUE(events.contains("authenticated"));
        ASSERT_TRUE(events.contains("spawned"));
        ASSERT_TRUE(events.contains("account"));
        const Event& login = events["login"];
        const Event& account = events["account"];
        EXPECT_EQ(account["userId"], login["userId"]);
        EXPECT_EQ(account["playerName"], login["playerName"]);
        EXPECT_EQ(account["wonMatches"], 0);
        EXPECT_EQ(account["gold"], login["gold"]);
        const double x = events["spawned"]["x"].get<double>();
        // Positions lie on a grid of 1/32: 0.53125 gives 17 and passes, 0.55 gives 17.6 and fails.
        EXPECT_EQ(x * 32.0, std::nearbyint(x * 32.0));
        EXPECT_LT(std::abs(x), 2.0);
    }
    const double dx = runs[0]["spawned"]["x"].get<double>() - runs[1]["spawned"]["x"].get<double>();
    const double dy = runs[0]["spawned"]["y"].get<double>() - runs[1]["spawned"]["y"].get<double>();
    // The small tolerance keeps rounding from failing two players who stand exactly 1.1 apart.
    EXPECT_GE(std::hypot(dx, dy), 1.1 - 1e-6);

    for (auto& client : clients) EXPECT_EQ(client->Terminate(), 0);
    stack.Server()->Terminate();
    const std::string log = e2e::ReadFile(stack.ServerLog());
    EXPECT_NE(log.find("[Auth] JwtAuthenticator eingehängt."), std::string::npos);
    // The line break belongs to the searched text, so the log line must end right after the
    // fingerprint.
    EXPECT_NE(log.find("[Encryption] Server-Schlüssel geladen (" + stack.KeyFile() + "), Fingerabdruck " +
                       stack.Fingerprint() + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("[Encryption] Verbindung zum Spielserver wird verschlüsselt."), std::string::npos);
    for (const auto& events : runs) {
        const std::string line = "[Auth] User " + std::to_string(events.at("login")["userId"].get<int>()) + " (" +
                                 events.at("login")["playerName"].get<std::string>() + ") angemeldet.";
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // These two texts must not occur anywhere in the log of a run in which both logins succeed.
    EXPECT_EQ(log.find("[Account]"), std::string::npos);
    EXPECT_EQ(log.find("passt NICHT"), std::string::npos);
}

TEST(EndToEnd, MissingOrUnreadableKeyFileIsReportedAndTheServerStillStarts) {
    // No accounts are needed, since no client connects in this test.
    LoopbackStack stack({}, "unused");
    ASSERT_TRUE(stack.IsBackendUp());
    const std::string missing = stack.Folder() + "/absent-keys.json";
    const std::string garbage = stack.Folder() + "/garbage-keys.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // server reads it.
    std::ofstream(garbage) << "not a key file";
    {
        ASSERT_TRUE(stack.StartServer(missing, e2e::FreeUdpPort()));
        stack.Server()->Terminate();
        const std::string log = e2e::ReadFile(stack.ServerLog());
        EXPECT_NE(log.find("[Encryption] Server-Schlüssel fehlt (" + missing + ") – Apps können sich NICHT verbinden!"),
                  std::string::npos);
        EXPECT_NE(log.find("[Encryption] Verbindung zum Spielserver wird verschlüsselt."), std::string::npos);
    }
    // Keeps the first server's messages out of the log that the second half searches.
    std::remove(stack.ServerLog().c_str());
    {
        ASSERT_TRUE(stack.StartServer(garbage, e2e::FreeUdpPort()));
        stack.Server()->Terminate();
        const std::string log = e2e::ReadFile(stack.ServerLog());
        const auto start = log.find("[Encryption] Server-Schlüssel " + garbage + " unlesbar: ");
        ASSERT_NE(start, std::string::npos);
        // Searching from start requires the ending to come after the opening; the reason between
        // them is left open.
        EXPECT_NE(log.find(" – Apps können sich NICHT verbinden!", start), std::string::npos);
    }
}

}  // namespace
