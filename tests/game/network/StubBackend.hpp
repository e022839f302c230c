#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

/// A backend that answers every call with a set status and body, for replies the real one never
/// gives (a server error, unreadable JSON). Counts the calls per path and keeps the last one's headers.
class StubBackend {
public:
    StubBackend() {
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            ++callCount;
            ++callsByPath[request.path];
            auto& headers = lastHeadersByPath[request.path];
            headers.clear();
            for (const auto& [name, value] : request.headers) headers[name] = value;
            response.status = status;
            response.set_content(body, "application/json");
        };
        server.Get(".*", answer);
        server.Post(".*", answer);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StubBackend() {
        server.stop();
        thread.join();
    }

    void Answer(int newStatus, std::string newBody) {
        std::lock_guard lock(mutex);
        status = newStatus;
        body = std::move(newBody);
    }
    [[nodiscard]] std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    [[nodiscard]] int CallCount() {
        std::lock_guard lock(mutex);
        return callCount;
    }
    [[nodiscard]] int CallCount(const std::string& path) {
        std::lock_guard lock(mutex);
        return callsByPath[path];
    }
    /// Whether the last call to that path carried the header.
    [[nodiscard]] bool HasHeader(const std::string& path, const std::string& name) {
        std::lock_guard lock(mutex);
        return lastHeadersByPath[path].contains(name);
    }

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    int status = 200;
    std::string body = "{}";
    int callCount = 0;
    std::map<std::string, int> callsByPath;
    std::map<std::string, std::map<std::string, std::string>> lastHeadersByPath;
};

/// A port that takes connections and never answers: requests to it run into their time limit.
class SilentBackend {
public:
    SilentBackend();
    ~SilentBackend();
    [[nodiscard]] std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    int socket = -1;
    int port = 0;
};

/// A loopback port that nothing listens on.
[[nodiscard]] std::string ClosedBackendUrl();

}  // namespace testsupport
