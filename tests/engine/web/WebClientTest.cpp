/*
 * Drives a WebClient against loopback servers and checks what goes over the wire and how each
 * request ends. EchoServer answers on threads of its own while the test thread polls the client,
 * so whatever both touch is locked. Most tests start a request and hand it to Finish, which polls
 * until it is done; SendBlocking needs no polling. Where exact header bytes matter, a bare socket
 * takes the server's place.
 */
#include "engine/web/Url.hpp"
#include "engine/web/WebClient.hpp"

#include "tests/support/BackendFixture.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using engine::web::WebClient;
using engine::web::WebMethod;
using engine::web::WebRequestPtr;
using engine::web::WebResult;

struct Seen {
    std::string method;
    std::string target;
    std::string body;
    httplib::Headers headers;
};

// A loopback server that records what it received and can hold an answer until released.
class EchoServer {
public:
    explicit EchoServer(std::unique_ptr<httplib::Server> created = std::make_unique<httplib::Server>())
        : server(std::move(created)) {
        // The record is stored before the answer is set, so a test whose request has finished
        // finds it in Last().
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(mutex);
            std::string target = request.path;
            // Keeps only the decoded value of q, without its name: a request for /echo with q=x is
            // stored as "/echo?x".
            if (!request.params.empty()) target += "?" + request.get_param_value("q");
            seen.push_back({request.method, target, request.body, request.headers});
            response.set_content("echo", "text/plain");
        };
        server->Get("/echo", record);
        server->Post("/echo", record);
        server->Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such thing", "text/plain");
        });
        server->Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            // The ten seconds bound a test that never releases; otherwise the handler stays here
            // until Release().
            release.wait_for(std::chrono::seconds(10));
            response.set_content("late", "text/plain");
        });
        // Answers once GatherCount requests are inside at the same time (or, failing that, alone).
        server->Get("/gather", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            ++gathered;
            gatheredChanged.notify_all();
            // Waiting gives up the mutex, which lets the other handlers come in and count
            // themselves. The count never goes down, so after the tenth arrival a late check
            // passes at once.
            bool isTogether =
                gatheredChanged.wait_for(lock, std::chrono::seconds(5), [this] { return gathered >= GatherCount; });
            response.set_content(isTogether ? "together" : "alone", "text/plain");
        });
        // Idle kept-alive connections hold a server thread for a second at most, which keeps the
        // shutdown in the destructor short.
        server->set_keep_alive_timeout(1);
        port = server->bind_to_any_port("127.0.0.1");
        // The port is known before the thread starts. The constructor then waits until the server
        // runs, so tests can connect at once and the destructor's stop() meets a running server.
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: a handler still held in /slow must be let go first, or stopping would
    // wait out its ten seconds. The join comes before any member the handlers use is destroyed.
    ~EchoServer() {
        Release();
        server->stop();
        thread.join();
    }
    // The handlers and the listening thread keep a pointer to this object, so it has to stay where
    // it was built.
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }
    // Runs from a test and again from the destructor; a second set_value on the same promise would
    // throw, hence the once flag.
    void Release() {
        std::call_once(released, [this] { releaser.set_value(); });
    }
    // Returns a copy made under the lock, because a server thread may grow the vector meanwhile.
    // Before the first recorded request it gives an empty Seen.
    Seen Last() {
        std::lock_guard guard(mutex);
        return seen.empty() ? Seen{} : seen.back();
    }
    std::size_t Count() {
        std::lock_guard guard(mutex);
        return seen.size();
    }

    static constexpr int GatherCount = 10;

private:
    std::unique_ptr<httplib::Server> server;
    std::condition_variable gatheredChanged;
    int gathered = 0;
    std::promise<void> releaser;
    // Initialised from releaser, which therefore has to be declared above it.
    std::shared_future<void> release = releaser.get_future().share();
    std::once_flag released;
    // Guards seen and gathered, which the server's threads write.
    std::mutex mutex;
    std::vector<Seen> seen;
    int port = 0;
    std::thread thread;
};

// A missing header and an empty one both come back as "", so a test for absence has to count the
// entries instead. The lookup ignores case.
std::string HeaderOf(const Seen& seen, const char* name) {
    auto found = seen.headers.find(name);
    return found == seen.headers.end() ? std::string() : found->second;
}

// Has no time limit of its own: it relies on the request ending by an answer, an error or its
// timeout. A request that is already done comes back without a poll.
WebRequestPtr Finish(WebClient& client, WebRequestPtr request) {
    while (!request->IsDone()) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return request;
}

TEST(WebClient, EachRequestFormSendsItsBodyAndContentType) {
    EchoServer echo;
    WebClient client;
    // The value holds characters that would break an unescaped query: with a bare "&" the server
    // would read q as "a b" and the target would end there.
    auto get = Finish(client, client.Get(engine::web::WithQuery(echo.Url("/echo"), {{"q", "a b&c=d/é"}})));
    EXPECT_TRUE(get->IsSuccess());
    EXPECT_EQ(get->Status(), 200);
    EXPECT_EQ(get->Body(), "echo");
    EXPECT_EQ(echo.Last().method, "GET");
    EXPECT_EQ(echo.Last().target, "/echo?a b&c=d/é");

    Finish(client, client.PostJson(echo.Url("/echo"), R"({"userId":5,"amount":-30})"));
    EXPECT_EQ(echo.Last().body, R"({"userId":5,"amount":-30})");
    EXPECT_EQ(HeaderOf(echo.Last(), "Content-Type"), "application/json");

    Finish(client, client.PostEmptyForm(echo.Url("/echo")));
    EXPECT_EQ(echo.Last().method, "POST");
    EXPECT_EQ(echo.Last().body, "");
    EXPECT_EQ(HeaderOf(echo.Last(), "Content-Type"), "application/x-www-form-urlencoded");

    Finish(client, client.PostNoBody(echo.Url("/echo")));
    EXPECT_EQ(echo.Last().method, "POST");
    EXPECT_EQ(echo.Last().body, "");
    // Counted rather than read through HeaderOf, which could not tell an absent header from an
    // empty one.
    EXPECT_EQ(echo.Last().headers.count("Content-Type"), 0u);
}

// Reads one raw request head off a loopback socket, so header lines are seen exactly as sent.
std::string RawRequestHead(WebClient& client, const WebClient::Headers& headers) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    // The address was bound with port 0, so the system chose a free port; this reads it back for
    // the request's URL.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Can start before the reader accepts, since the listening socket already queues incoming
    // connections.
    auto request = client.Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/raw", headers);
    std::string head;
    std::thread reader([&] {
        int connection = accept(listener, nullptr, nullptr);
        char buffer[4096];
        // One recv may bring only part of the head, so pieces are gathered until the blank line
        // that ends it. A closed connection or an error stops the loop with what has arrived.
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Leaves out the string's terminating null, which is no part of the answer.
        send(connection, answer, sizeof answer - 1, 0);
        close(connection);
    });
    Finish(client, request);
    // The reader thread writes head, so it may be read only after this join.
    reader.join();
    close(listener);
    return head;
}

TEST(WebClient, HeadersArriveAsGivenEvenWhenEmpty) {
    WebClient client;
    std::string head =
        RawRequestHead(client, {{"Authorization", "Bearer "}, {"X-Session-Id", ""}, {"X-Server-Key", "k"}});
    // Stops at "Bearer" without the line end, so the check holds whether or not the trailing space
    // survives.
    EXPECT_NE(head.find("\r\nAuthorization: Bearer"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Session-Id:\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Server-Key: k\r\n"), std::string::npos) << head;

    // Reuses the client to show that headers of the earlier request do not carry over.
    std::string bare = RawRequestHead(client, {});
    EXPECT_EQ(bare.find("Authorization"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("X-Server-Key"), std::string::npos) << bare;
}

TEST(WebClient, HeaderWithALineBreakIsNeverSent) {
    EchoServer echo;
    WebClient client;
    const WebClient::Headers cases[] = {
        {{"X-Session-Id", "abc\r\nX-Server-Key: stolen"}},
        {{"Bad Name", "x"}},
        {{"", "x"}},
        {{"X-Key:", "x"}},
    };
    for (const auto& headers : cases) {
        auto request = client.Get(echo.Url("/echo"), headers);
        // Checked before any poll: a bad name or value has to fail inside Get itself. The poll
        // after the loop then gives a wrongly queued request its chance to show up.
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->Result(), WebResult::ConnectionError);
        EXPECT_EQ(request->Status(), 0);
    }
    client.Poll();
    EXPECT_EQ(echo.Count(), 0u);
}

TEST(WebClient, ResultsTellConnectionAndProtocolErrorsApart) {
    EchoServer echo;
    WebClient client;
    auto missing = Finish(client, client.Get(echo.Url("/missing")));
    // An answer with an error status keeps its status and body; a connection that never got an
    // answer reports status 0.
    EXPECT_EQ(missing->Result(), WebResult::ProtocolError);
    EXPECT_EQ(missing->Status(), 404);
    EXPECT_EQ(missing->Body(), "no such thing");
    EXPECT_FALSE(missing->Error().empty());

    int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
    int freePort = ntohs(address.sin_port);
    close(closed);  // bound but never listening: the connection is refused
    auto refused = Finish(client, client.Get("http://127.0.0.1:" + std::to_string(freePort) + "/"));
    EXPECT_EQ(refused->Result(), WebResult::ConnectionError);
    EXPECT_EQ(refused->Status(), 0);
    EXPECT_FALSE(refused->Error().empty());
}

TEST(WebClient, SlowAnswerNeverBlocksPolling) {
    EchoServer echo;
    WebClient client;
    auto request = client.Get(echo.Url("/slow"));
    for (int frame = 0; frame < 100; ++frame) {
        client.Poll();  // would hang here if polling waited for the answer
        // If a poll did wait, the handler would give up after ten seconds and the request would be
        // done, so this check would fail.
        ASSERT_FALSE(request->IsDone());
    }
    echo.Release();
    Finish(client, request);
    EXPECT_TRUE(request->IsSuccess());
    EXPECT_EQ(request->Body(), "late");
}

TEST(WebClient, MoreThanSixRequestsToOneHostRunAtOnce) {
    EchoServer echo;
    WebClient client;
    std::vector<WebRequestPtr> requests;
    // All ten must be started before the first is waited for. With a limit of six, six handlers
    // would wait five seconds and answer "alone".
    for (int i = 0; i < EchoServer::GatherCount; ++i) requests.push_back(client.Get(echo.Url("/gather")));
    for (WebRequestPtr& request : requests) {
        Finish(client, request);
        EXPECT_EQ(request->Body(), "together");
    }
}

TEST(WebClient, TimeOutEndsAsAFailureWithStatusZero) {
    EchoServer echo;
    WebClient client;
    // The one-second limit runs out well before the ten seconds for which /slow holds its answer.
    auto request = Finish(client, client.Get(echo.Url("/slow"), {}, 1));
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_EQ(request->Status(), 0);
    auto blocking = client.SendBlocking(
        {.method = WebMethod::Get, .url = echo.Url("/slow"), .headers = {}, .body = {}, .timeoutSeconds = 1});
    EXPECT_EQ(blocking->Result(), WebResult::ConnectionError);
    EXPECT_EQ(blocking->Status(), 0);
}

TEST(WebClient, AbortEndsTheRequestAtOnce) {
    EchoServer echo;
    WebClient client;
    auto request = client.Get(echo.Url("/slow"));
    client.Poll();
    request->Abort();
    // No poll lies between Abort and this check, so the abort itself must finish the request; the
    // poll further down lets the client drop it from its running count.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    EXPECT_EQ(request->Error(), "aborted");
    client.Poll();
    EXPECT_EQ(client.RunningCount(), 0u);
}

TEST(WebClient, RequestFormsAgainstTheBackend) {
    test::BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    WebClient client;
    auto login = client.SendBlocking({.method = WebMethod::PostJson,
                                      .url = backend.BaseUrl() + "/auth/login",
                                      .headers = {},
                                      .body = R"({"username":"Mia","password":"correct horse"})",
                                      .timeoutSeconds = 10});
    ASSERT_TRUE(login->IsSuccess()) << login->Body();
    // The marker "token":" is 9 characters long, so the cut starts at the token's first character
    // and takes 64.
    auto token = login->Body().substr(login->Body().find("\"token\":\"") + 9, 64);
    auto heartbeat = client.SendBlocking({.method = WebMethod::PostEmptyForm,
                                          .url = backend.BaseUrl() + "/auth/heartbeat",
                                          .headers = {{"Authorization", "Bearer " + token}},
                                          .body = {},
                                          .timeoutSeconds = 10});
    EXPECT_TRUE(heartbeat->IsSuccess()) << heartbeat->Body();
    // An empty token still sends the header, and the backend's refusal arrives as a protocol error
    // with its status.
    auto empty = client.SendBlocking({.method = WebMethod::PostEmptyForm,
                                      .url = backend.BaseUrl() + "/auth/heartbeat",
                                      .headers = {{"Authorization", "Bearer "}},
                                      .body = {},
                                      .timeoutSeconds = 10});
    EXPECT_EQ(empty->Result(), WebResult::ProtocolError);
    EXPECT_EQ(empty->Status(), 401);
}

// The certificate is self-signed, so the same file can serve as the CA file. It names the IP
// address because the client connects by address, and the key has no passphrase, so the server can
// load it unattended. False means the command failed.
bool MakeCertificate(const std::filesystem::path& folder) {
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(WebClient, HttpsVerifiesTheCertificateAgainstTheGivenCaFile) {
    test::BackendFixture scratch;  // only for its temporary folder
    if (!MakeCertificate(scratch.Folder())) GTEST_SKIP() << "openssl not available";
    std::string cert = (scratch.Folder() / "cert.pem").string();
    std::string key = (scratch.Folder() / "key.pem").string();
    EchoServer echo(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    // Has no CA file for the fresh certificate, so the handshake must fail before any HTTP status
    // exists. The second client differs only in caFile.
    WebClient untrusting;
    auto refused = Finish(untrusting, untrusting.Get(echo.Url("/echo", "https")));
    EXPECT_EQ(refused->Result(), WebResult::ConnectionError);
    EXPECT_EQ(refused->Status(), 0);
    engine::web::WebClientDef def;
    def.caFile = cert;
    WebClient trusting(def);
    auto accepted = Finish(trusting, trusting.Get(echo.Url("/echo", "https")));
    EXPECT_TRUE(accepted->IsSuccess()) << accepted->Error();
}

}  // namespace
