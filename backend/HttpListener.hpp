#pragma once

#include "engine/core/Result.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace backend {

class Router;
class TlsContext;

struct HttpListenerDef {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    int workerCount = 32;
    // Requests to these paths (exact, without query) queue for workers of their own, so that the
    // others never wait behind them: those that hash a password.
    std::vector<std::string> slowPaths;
    int slowWorkerCount = 0;
    std::chrono::milliseconds headerDeadline{10'000};  // from the first byte to the end of the head
    std::chrono::milliseconds idleTimeout{5'000};      // a kept-alive connection without a request
    std::chrono::milliseconds bodyDeadline{10'000};    // from the end of the head to the end of the body
    std::chrono::milliseconds writeTimeout{10'000};
    std::chrono::milliseconds closingLinger{2'000};  // reading and dropping after a refusal
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
    int maxConnectionsPerAddress = 32;
    int maxConnections = 2'048;
    int maxRequestsPerConnection = 1'000;
    std::shared_ptr<const TlsContext> tls;  // set: every connection speaks TLS
};

/// Accepts HTTP connections and keeps them on one event thread while they are idle or while a
/// request is still arriving; only a whole head (with its body, when that has a length) takes a
/// worker, which decodes a chunked body (held to the size limit) and hands the request to the
/// router. Requests that take too long get 408, addresses past their connection cap 503 (over
/// TLS, whose handshake would come first, they are closed at once). Requests to the slow paths
/// have workers of their own. Over TLS the handshake runs on the event thread too, within the
/// head's deadline.
class HttpListener {
public:
    HttpListener(HttpListenerDef def, Router& router);
    ~HttpListener();  // stops
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    /// Binds, listens and starts the threads; the bound port.
    engine::Result<int> Start();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace backend
