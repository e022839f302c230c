#pragma once

#include "engine/web/WebRequest.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::web {

struct WebClientDef {
    std::string caFile;          // extra trust for HTTPS (a local backend's certificate); empty: system
    int maxHostConnections = 16;  // further requests to one host wait for a free connection
    std::size_t maxBodyBytes = 16 * 1024 * 1024;  // a longer answer ends as a connection error
};

/// Asynchronous HTTP(S) requests on one thread. One client per World: start requests from the
/// main thread and call Poll() once a frame; a request's IsDone() turns true inside Poll().
/// Certificates are always verified. Nothing is logged about bodies or header values.
class WebClient {
public:
    explicit WebClient(WebClientDef def = {});
    ~WebClient();  // requests still running end as "aborted"
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    /// Starts a request. A malformed header (CR, LF, or a bad name) finishes it at once as a
    /// connection error.
    WebRequestPtr Start(WebRequestDef def);

    using Headers = std::vector<std::pair<std::string, std::string>>;
    WebRequestPtr Get(std::string url, Headers headers = {}, int timeoutSeconds = 10);
    WebRequestPtr PostJson(std::string url, std::string json, Headers headers = {}, int timeoutSeconds = 10);
    /// An empty form: "Content-Type: application/x-www-form-urlencoded" and no bytes.
    WebRequestPtr PostEmptyForm(std::string url, Headers headers = {}, int timeoutSeconds = 10);
    /// A POST without body and without a content type.
    WebRequestPtr PostNoBody(std::string url, Headers headers = {}, int timeoutSeconds = 10);

    /// Moves every running request on as far as it goes without blocking (until no socket has
    /// anything more to read or write) and finishes those that completed.
    void Poll();

    /// Starts the request and blocks, polling with 10 ms sleeps, until it is done or its time-out
    /// has passed (then it ends as a connection error "timed out"). For shutdown paths only.
    WebRequestPtr SendBlocking(WebRequestDef def);

    [[nodiscard]] std::size_t RunningCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine::web
