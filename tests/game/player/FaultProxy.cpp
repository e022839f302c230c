/*
 * Runs an HTTP server on a loopback port in its own thread and answers a request either with a
 * configured fault or with the backend's reply. Answer handles each request: TakeFault counts it
 * and picks the fault, then headers and body are recorded, a pending stall is slept off, and the
 * fault is sent or the request forwarded. Tests configure and query from their own thread, so one
 * mutex guards the shared maps.
 */
#include "tests/game/player/FaultProxy.hpp"

#include <chrono>

namespace testsupport {
namespace {

// "/auth/force-logout/17" counts under "/auth/force-logout/".
std::string CountedPath(const std::string& path) {
    const std::string forceLogout = "/auth/force-logout/";
    // Only the request's path is folded, so a fault set for "/auth/force-logout/17" would never
    // match; tests have to name the prefix itself.
    return path.rfind(forceLogout, 0) == 0 ? forceLogout : path;
}

}  // namespace

FaultProxy::FaultProxy(std::string backendUrl) {
    const std::string prefix = "http://";
    const std::string address = backendUrl.substr(prefix.size());
    const auto colon = address.rfind(':');
    backendHost = address.substr(0, colon);
    backendPort = std::stoi(address.substr(colon + 1));
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    };
    server.Get(".*", answer);
    server.Post(".*", answer);
    // Binding comes before the thread starts, so the port picked by the system is known to BaseUrl
    // once construction ends.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
}

FaultProxy::~FaultProxy() {
    // Stopping first makes listen_after_bind return; joining first would wait forever.
    server.stop();
    thread.join();
}

void FaultProxy::Fail(const std::string& path, const std::deque<int>& statuses) {
    std::lock_guard lock(mutex);
    // A status of 0 queues a pass-through: {503, 0, 503} fails the first and third call and
    // forwards the second.
    for (int status : statuses) faults[path].push_back({status, "Injected failure."});
}

void FaultProxy::Reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex);
    faults[path].push_back({status, std::move(body)});
}

void FaultProxy::Stall(const std::string& path, int milliseconds) {
    std::lock_guard lock(mutex);
    stalls[path] = milliseconds;
}

void FaultProxy::FailAlways(const std::string& path, int status) {
    std::lock_guard lock(mutex);
    alwaysFaults[path] = status;
}

// A pending stall and the recorded calls stay.
void FaultProxy::Heal(const std::string& path) {
    std::lock_guard lock(mutex);
    faults.erase(path);
    alwaysFaults.erase(path);
}

int FaultProxy::Calls(const std::string& path) {
    std::lock_guard lock(mutex);
    return calls[path];
}

std::map<std::string, std::string> FaultProxy::LastHeaders(const std::string& path) {
    std::lock_guard lock(mutex);
    return lastHeaders[path];
}

std::string FaultProxy::LastBody(const std::string& path) {
    std::lock_guard lock(mutex);
    return lastBodies[path];
}

FaultProxy::Fault FaultProxy::TakeFault(const std::string& path) {
    std::lock_guard lock(mutex);
    ++calls[path];
    lastBodies[path] = "";
    auto& headers = lastHeaders[path];
    headers.clear();
    // A permanent fault wins and leaves the queued ones unconsumed.
    if (const auto always = alwaysFaults.find(path); always != alwaysFaults.end()) {
        return {always->second, "Injected failure."};
    }
    auto found = faults.find(path);
    if (found == faults.end() || found->second.empty()) return {};
    Fault fault = found->second.front();
    found->second.pop_front();
    return fault;
}

void FaultProxy::Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string path = CountedPath(request.path);
    const Fault fault = TakeFault(path);
    int stallMilliseconds = 0;
    {
        std::lock_guard lock(mutex);
        for (const auto& [name, value] : request.headers) lastHeaders[path][name] = value;
        lastBodies[path] = request.body;
        if (auto stall = stalls.find(path); stall != stalls.end()) {
            stallMilliseconds = stall->second;
            stalls.erase(stall);
        }
    }
    // The lock is released before sleeping, or a stalled call would block other calls and the
    // test's own queries.
    if (stallMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stallMilliseconds));
    if (fault.status > 0) {
        response.status = fault.status;
        response.set_content(fault.body, "application/json");
        return;
    }
    httplib::Client backend(backendHost, backendPort);
    httplib::Headers headers;
    for (const auto& [name, value] : request.headers) {
        // The forwarding client writes its own Host and Content-Length, and the address and port
        // entries were added by the receiving server.
        if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" && name != "REMOTE_PORT" &&
            name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
            headers.emplace(name, value);
        }
    }
    const std::string contentType = request.get_header_value("Content-Type");
    httplib::Result result = request.method == "GET"
                                 ? backend.Get(request.path, headers)
                                 : backend.Post(request.path, headers, request.body, contentType.c_str());
    // No HTTP answer at all becomes 502; the backend's own error statuses are passed on unchanged.
    if (!result) {
        response.status = 502;
        return;
    }
    response.status = result->status;
    response.set_content(result->body, result->get_header_value("Content-Type").c_str());
}

}  // namespace testsupport
