/*
 * Checks how the backend handles HTTP itself, over plain HTTP and over TLS: body framing and size,
 * deadlines for slow or silent clients, the cap per address, and that waiting clients do not use
 * up the workers. Backend, Connect and Client build the server and its clients for the scheme of
 * the current run. RawConnection sends exact bytes, so a test can stop in the middle of a request
 * or contradict itself, while BackendClient plays the ordinary client that must still be served.
 * The tests stretch or shorten deadlines in ServerConfig to choose which limit can strike.
 */
#include "engine/log/Log.hpp"

#include "game/dto/LoginRequest.hpp"

#include "tests/backend/BackendClient.hpp"
#include "tests/backend/RawConnection.hpp"
#include "tests/backend/TestCertificate.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test::BackendClient;
using test::BackendFixture;
using test::RawConnection;

const std::string LoginJson = R"({"username":"Mia","password":"correct horse"})";

// Each header line in `fields` brings its own line end; the last one added here is the blank line
// that closes the head, so empty fields still make a complete request head.
std::string Head(const std::string& fields) {
    return "POST /auth/login HTTP/1.1\r\nHost: backend\r\n" + fields + "\r\n";
}

// The size is in hex, so 16384 bytes are announced as "4000". The closing chunk of size 0 is left
// to the caller.
std::string Chunk(const std::string& bytes) { return fmt::format("{:x}\r\n{}\r\n", bytes.size(), bytes); }

// A backend with little room: two workers and short deadlines, so that a test shows at once
// whether one kind of client can starve the others.
void Cramp(backend::ServerConfig& config) {
    config.threadCount = 2;
    config.headDeadlineMilliseconds = 400;
    config.bodyDeadlineMilliseconds = 400;
    // Far longer than a test lasts, so that the two 400 ms deadlines are what cuts a connection
    // and not the idle limit.
    config.idleTimeoutMilliseconds = 60'000;
    // The slow-heads test repeats this number as its Cap; the two must change together.
    config.maxConnectionsPerAddress = 8;
}

enum class Scheme { Http, Https };

// Each test runs over plain HTTP and over TLS (--cert), whose connections get the same limits.
class BackendHttp : public testing::TestWithParam<Scheme> {
protected:
    void SetUp() override {
        // The TLS runs need a certificate made on the spot; where that failed they are skipped,
        // and the plain HTTP runs still count.
        if (IsTls() && !test::TestCertificate::Get().IsMade()) GTEST_SKIP() << "openssl not available";
    }

    [[nodiscard]] bool IsTls() const { return GetParam() == Scheme::Https; }

    /// The backend with `configure`'s settings, speaking this test's scheme.
    std::unique_ptr<BackendFixture> Backend(std::function<void(backend::ServerConfig&)> configure = {}) const {
        test::BackendFixtureDef def;
        def.configure = [configure = std::move(configure), isTls = IsTls()](backend::ServerConfig& config) {
            // The test's own settings come first and the certificate is put on top, so they cannot
            // switch TLS off. The check is needed because calling an empty std::function throws.
            if (configure) configure(config);
            if (!isTls) return;
            config.certFile = test::TestCertificate::Get().CertFile();
            config.keyFile = test::TestCertificate::Get().KeyFile();
        };
        return std::make_unique<BackendFixture>(def);
    }

    // The source address lets one test act as several clients, since all of 127.0.0.x is this
    // machine but connections are counted per address.
    std::unique_ptr<RawConnection> Connect(BackendFixture& backend, const char* source = "127.0.0.1") const {
        return std::make_unique<RawConnection>(backend.Server().Port(), source, IsTls());
    }

    BackendClient Client(const BackendFixture& backend) const {
        engine::web::WebClientDef def;
        // The test's certificate serves as its own CA file, so that the client can verify the
        // backend with it.
        if (IsTls()) def.caFile = test::TestCertificate::Get().CertFile();
        return BackendClient(backend, def);
    }
};

TEST_P(BackendHttp, BodiesOfEveryFramingAreHeldToTheLimitAndRefusedWithoutReadingOn) {
    auto backend = Backend();
    backend->CreateUser("Mia", "correct horse");
    struct Case {
        const char* what;
        std::string bytes;  // sent, and the connection is left open
        int status;
        const char* reason;
    };
    const std::string big(16 * 1024, 'a');
    std::string chunks;
    // 5 * 16384 = 81920 bytes. As the last chunk is missing, the refusal has to come while the
    // body is still being counted.
    for (int i = 0; i < 5; ++i) chunks += Chunk(big);  // 80 KiB and no last chunk yet
    // Most of these requests never send the body they announce. The first one promises 70000 bytes
    // and sends none, so the backend must refuse it on the header alone.
    const Case cases[] = {
        {"length over the limit", Head("Content-Length: 70000\r\n"), 400, "Request body too large."},
        {"chunked over the limit", Head("Transfer-Encoding: chunked\r\n") + chunks, 400, "Request body too large."},
        {"compressed", Head("Content-Encoding: gzip\r\nContent-Length: 4\r\n") + "\x1f\x8b\x08\x00", 415,
         "Compressed bodies are not accepted."},
        {"two lengths", Head("Content-Length: 5\r\nContent-Length: 7\r\n") + "{}", 400, "Conflicting body lengths."},
        {"length and chunked", Head("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"), 400,
         "Conflicting body lengths."},
        {"unreadable length", Head("Content-Length: 5x\r\n"), 400, "Invalid body length."},
        {"other transfer coding", Head("Transfer-Encoding: gzip, chunked\r\n"), 400, "Unsupported transfer encoding."},
        {"bad chunk size", Head("Transfer-Encoding: chunked\r\n") + "zz\r\n", 400, "Malformed chunked body."},
        {"neither length nor chunks: no body", Head(""), 400, "Request body required."},
        {"malformed request line", "POST /auth/login\r\n\r\n", 400, "Malformed request."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection for each case, because the rest of a broken request would run into
        // the next one.
        auto connection = Connect(*backend);
        ASSERT_TRUE(connection->Send(c.bytes));
        auto answer = connection->Read();
        // A backend that waited for the rest of the body would give no answer here.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.reason);
    }
}

TEST_P(BackendHttp, ChunkedAndContinuedBodiesWithinTheLimitAreServed) {
    auto backend = Backend();
    backend->CreateUser("Mia", "correct horse");
    auto connection = Connect(*backend);
    const std::string half = LoginJson.substr(0, 10);
    // The login is split after `{"username`: a chunk of 10 bytes, size "a", then one of the
    // remaining 35, size "23", and then the closing chunk.
    ASSERT_TRUE(connection->Send(Head("Transfer-Encoding: chunked\r\n") + Chunk(half) +
                                Chunk(LoginJson.substr(half.size())) + "0\r\n\r\n"));
    auto chunked = connection->Read();
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 200) << chunked->body;

    auto waiting = Connect(*backend);
    // Sends the head alone. The client holds its body back until the interim answer 100 tells it
    // to go on, so a backend that skipped that answer would leave both sides waiting.
    ASSERT_TRUE(waiting->Send(
        Head(fmt::format("Content-Length: {}\r\nExpect: 100-continue\r\nConnection: close\r\n", LoginJson.size()))));
    auto goOn = waiting->Read();
    ASSERT_TRUE(goOn);
    EXPECT_EQ(goOn->status, 100);
    ASSERT_TRUE(waiting->Send(LoginJson));
    auto answered = waiting->Read();
    ASSERT_TRUE(answered);
    // A conflict serves as well as a success here: to find the held session the backend must have
    // read the name in the body.
    EXPECT_EQ(answered->status, 409);  // the first login holds the session
    EXPECT_TRUE(waiting->IsClosedBy(5s));
}

TEST_P(BackendHttp, IdleAndHalfSentRequestsHoldNoWorker) {
    // The long limits keep the backend from closing the held connections during the test, so that
    // a free worker cannot be the result of a timeout.
    const auto roomy = [](backend::ServerConfig& config) {
        config.threadCount = 2;
        config.idleTimeoutMilliseconds = 60'000;
        config.bodyDeadlineMilliseconds = 60'000;
    };
    auto backend = Backend(roomy);
    const std::string get = "GET /terms.html HTTP/1.1\r\nHost: backend\r\n\r\n";
    std::vector<std::unique_ptr<RawConnection>> held;
    // Each of these is answered once and then kept open, which must give its worker back.
    for (int i = 0; i < 6; ++i) {
        held.push_back(Connect(*backend));
        ASSERT_TRUE(held.back()->Send(get));
        auto answer = held.back()->Read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    for (int i = 0; i < 4; ++i) {
        held.push_back(Connect(*backend));
        // Sends 11 of the 50 announced bytes, so the request stays unfinished.
        ASSERT_TRUE(held.back()->Send(Head("Content-Length: 50\r\n") + "{\"username\""));
    }
    // Six connections stay open and silent on two workers and four wait for the rest of their
    // body: the next client is answered at once, and so is a kept connection speaking again.
    auto next = Connect(*backend);
    ASSERT_TRUE(next->Send(get));
    auto answer = next->Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The oldest kept connection speaks again after nine others were opened and held.
    ASSERT_TRUE(held.front()->Send(get));
    auto again = held.front()->Read();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// Password requests and the rest have workers of their own. The test fills one group and asks the
// other, and then does it the other way round.
TEST_P(BackendHttp, PasswordRequestsAndTheOthersNeverWaitBehindEachOther) {
    const auto fewHashes = [](backend::ServerConfig& config) {
        config.threadCount = 2;
        config.hashThreadCount = 1;
        config.maxWaitingHashes = 2;  // two workers for the password requests
        config.bodyDeadlineMilliseconds = 60'000;
    };
    auto backend = Backend(fewHashes);
    backend->CreateUser("Mia", "correct horse");
    BackendClient client = Client(*backend);
    // Each of these holds a worker while it waits for chunks that never come.
    const auto holdWorkers = [this, &backend](const char* path) {
        std::vector<std::unique_ptr<RawConnection>> holding;
        for (int i = 0; i < 2; ++i) {
            holding.push_back(Connect(*backend));
            EXPECT_TRUE(
                holding.back()->Send(fmt::format("POST {} HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", path)));
        }
        return holding;
    };
    {
        // Kept in a block of its own so that these connections are gone before the login further
        // down needs the password workers.
        auto logins = holdWorkers("/auth/login");
        EXPECT_EQ(client.Get("/terms.html")->Status(), 200);
    }
    auto reports = holdWorkers("/stats/report");
    EXPECT_TRUE(client.Login("Mia", "correct horse"));
}

TEST_P(BackendHttp, SlowHeadsAreCappedPerAddressAndCutAtTheirDeadlineWhileOthersAreServed) {
    auto backend = Backend(&Cramp);
    constexpr int SlowCount = 40;
    // Equals maxConnectionsPerAddress in Cramp.
    constexpr int Cap = 8;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < SlowCount; ++i) {
        slow.push_back(Connect(*backend, "127.0.0.2"));
        ASSERT_TRUE(slow.back()->IsConnected());
        // The head lacks its closing blank line and so stays incomplete. The result is ignored
        // because a connection past the cap may be closed already.
        static_cast<void>(slow.back()->Send("GET /terms.html HTTP/1.1\r\n"));
    }
    BackendClient client = Client(*backend);
    EXPECT_EQ(client.Get("/terms.html")->Status(), 200);

    // Those past the cap are refused at once (over TLS they are closed before the handshake, as
    // no answer could be read); the others trickle a header line now and then until their head
    // is cut off.
    int refused = 0;
    int timedOut = 0;
    for (auto& connection : slow) {
        std::optional<RawConnection::Answer> answer;
        // At most 40 rounds of 50 ms, two seconds in all, which is well past the 400 ms deadline;
        // a connection that was answered or closed stops sooner.
        for (int line = 0; line < 40 && !answer && !connection->HasEnded(); ++line) {
            // The extra header line shows that a client cannot put its deadline off by sending a
            // little at a time.
            static_cast<void>(connection->Send(fmt::format("X-Line-{}: slow\r\n", line)));
            answer = connection->Read(50ms);
        }
        // A connection refused before the handshake just ends, with no status to read. The ones
        // that were let in have a TLS session and get their 408 like the plain ones, so they go on
        // to the checks below.
        if (IsTls() && !answer) {
            refused += connection->HasEnded() ? 1 : 0;
            continue;
        }
        ASSERT_TRUE(answer);
        refused += answer->status == 503 ? 1 : 0;
        timedOut += answer->status == 408 ? 1 : 0;
    }
    // Eight are let in and cut at the deadline, and the other 40 - 8 = 32 are turned away, so no
    // connection may be left without an outcome.
    EXPECT_EQ(timedOut, Cap);
    EXPECT_EQ(refused, SlowCount - Cap);
    // A body trickled in is cut at its deadline too.
    auto slowBody = Connect(*backend, "127.0.0.3");
    ASSERT_TRUE(slowBody->Send(Head("Content-Length: 50\r\n") + "{"));
    std::optional<RawConnection::Answer> cut;
    // The spaces count as body bytes, but one brace and at most 40 spaces make 41 of the 50
    // announced. The body can never be complete, so only the deadline can end this.
    for (int piece = 0; piece < 40 && !cut; ++piece) {
        static_cast<void>(slowBody->Send(" "));
        cut = slowBody->Read(50ms);
    }
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->status, 408);
    EXPECT_EQ(client.Get("/terms.html")->Status(), 200);
}

TEST_P(BackendHttp, SilentConnectionsAreClosedAtTheirLimit) {
    // Both limits are 300 ms, a tenth of the three seconds that the checks below allow, which
    // leaves room for a slow machine.
    const auto quick = [](backend::ServerConfig& config) {
        config.headDeadlineMilliseconds = 300;
        config.idleTimeoutMilliseconds = 300;
    };
    auto backend = Backend(quick);
    // Connected and never a byte: over TLS, a handshake that never starts.
    RawConnection mute(backend->Server().Port());
    EXPECT_TRUE(mute.IsClosedBy(3s));
    // Served once and then silent.
    auto idle = Connect(*backend);
    ASSERT_TRUE(idle->Send("GET /terms.html HTTP/1.1\r\nHost: backend\r\n\r\n"));
    auto answer = idle->Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The request was complete and answered, so it is the idle limit that applies here, not the
    // one for the head.
    EXPECT_TRUE(idle->IsClosedBy(3s));
    if (!IsTls()) return;
    // A handshake that stops halfway: the client's hello cut short.
    RawConnection halfHello(backend->Server().Port());
    // The length is given because one of the bytes is zero; without it the string would end there
    // and the hello would be shorter than meant.
    ASSERT_TRUE(halfHello.Send(std::string("\x16\x03\x01\x02\x00\x01", 6)));
    EXPECT_TRUE(halfHello.IsClosedBy(3s));
}

TEST_P(BackendHttp, RequestsRefusedBeforeRoutingAreLoggedWithTheirOwnTime) {
    auto backend = Backend();
    engine::log::CaptureSink capture;
    // Taken before the first byte is sent, so the span measured below covers both requests whole.
    const auto sent = std::chrono::steady_clock::now();
    // Two ways to fail before a route is chosen: contradictory lengths, answered with 400, and a
    // request line of over 9000 characters, answered with 414.
    for (const std::string& bytes :
         {Head("Content-Length: 5\r\nContent-Length: 6\r\n"), "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n"}) {
        auto connection = Connect(*backend);
        ASSERT_TRUE(connection->Send(bytes));
        ASSERT_TRUE(connection->Read());
    }
    const auto observed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    int logged = 0;
    for (const auto& line : capture.Lines()) {
        // Other lines may be captured too, so the two refusals are picked out by their status.
        if (line.text.find("POST /auth/login 400 ") == std::string::npos &&
            line.text.find(" 414 ") == std::string::npos) {
            continue;
        }
        ++logged;
        // The time stands after the last space of the line: "POST /auth/login 400 3" gives 3.
        const auto milliseconds = std::stol(line.text.substr(line.text.rfind(' ') + 1));
        // No single request can have taken longer than the whole test did. A time counted from an
        // earlier moment, such as the start of the backend, could go past this bound.
        EXPECT_LE(milliseconds, observed.count()) << line.text;
    }
    // Without this count the loop would also pass if nothing had been logged.
    EXPECT_EQ(logged, 2);
}

INSTANTIATE_TEST_SUITE_P(Schemes, BackendHttp, testing::Values(Scheme::Http, Scheme::Https),
                         [](const testing::TestParamInfo<Scheme>& info) {
                             // Gives the runs readable names, ending in Http or Https where the
                             // default would be a number.
                             return info.param == Scheme::Http ? "Http" : "Https";
                         });

}  // namespace
