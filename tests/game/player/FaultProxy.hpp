#pragma once

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

/// Stands between the game and the real backend on loopback: passes every call through, except
/// that a path can be told to answer with given statuses (one per call, in turn) or to stay
/// unanswered, as a broken backend would. Counts the calls per path.
class FaultProxy {
public:
    explicit FaultProxy(std::string backendUrl);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    /// The next calls to the path (exact, or a prefix ending in "/") answer these statuses.
    void Fail(const std::string& path, const std::deque<int>& statuses);
    /// The next call to the path answers this status and body (after any queued before).
    void Reply(const std::string& path, int status, std::string body);
    /// The next call to the path gets no answer for this long (real time), then passes through.
    void Stall(const std::string& path, int milliseconds);
    /// Every call to the path answers this status from now on.
    void FailAlways(const std::string& path, int status);
    void Heal(const std::string& path);

    [[nodiscard]] std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    [[nodiscard]] int Calls(const std::string& path);
    /// Headers of the last call to the path.
    [[nodiscard]] std::map<std::string, std::string> LastHeaders(const std::string& path);
    [[nodiscard]] std::string LastBody(const std::string& path);

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    struct Fault {
        int status = 0;
        std::string body;
    };
    [[nodiscard]] Fault TakeFault(const std::string& path);

    std::string backendHost;
    int backendPort = 0;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::map<std::string, std::deque<Fault>> faults;
    std::map<std::string, int> stalls;
    std::map<std::string, int> alwaysFaults;
    std::map<std::string, int> calls;
    std::map<std::string, std::map<std::string, std::string>> lastHeaders;
    std::map<std::string, std::string> lastBodies;
};

}  // namespace testsupport
