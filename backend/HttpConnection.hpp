#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace backend {

class TlsSession;

/// One accepted TCP connection (non-blocking socket), plain or over TLS, and the bytes received
/// on it that no request has used yet. Waits never block past the deadline they are given.
class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;

    /// Takes the socket and, over TLS, its session; `onClosed` runs once when the connection is
    /// destroyed.
    HttpConnection(int socket, std::string address, int port, std::function<void()> onClosed,
                   std::unique_ptr<TlsSession> tls = nullptr);
    ~HttpConnection();  // closes the socket
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    [[nodiscard]] int Socket() const { return socket; }
    [[nodiscard]] const std::string& Address() const { return address; }
    [[nodiscard]] int Port() const { return port; }
    [[nodiscard]] bool IsTls() const { return tls != nullptr; }
    std::string& Received() { return received; }
    [[nodiscard]] const std::string& Received() const { return received; }

    /// Appends what has arrived without waiting; false when the peer closed or the socket failed.
    bool ReceiveAvailable();
    /// Waits for more bytes until the deadline; false on close, failure or time-out.
    bool ReceiveBefore(Clock::time_point deadline);
    /// Sends every byte before the deadline; false when it could not.
    bool SendBefore(std::string_view bytes, Clock::time_point deadline);
    /// Sends what the socket takes at once, for a last word before closing.
    void SendWithoutWaiting(std::string_view bytes);
    /// Ends the sending half (after the closing alert, over TLS); reading goes on.
    void CloseSending();

    // Where the connection stands between requests, kept by the listener.
    Clock::time_point requestStart;  // the first byte of the current request
    Clock::time_point deadline;      // the head must be in, or the idle connection closes, by then
    bool hasRequestStarted = false;
    bool isAwaitingBody = false;  // the head is in; the deadline is now the body's
    bool isClosing = false;       // refused: what still arrives is read and dropped until the deadline
    int servedCount = 0;

private:
    bool Wait(short events, Clock::time_point deadline) const;
    bool ReceiveAvailablePlain();
    bool ReceiveAvailableTls();

    int socket;
    std::string address;
    int port;
    std::function<void()> onClosed;
    std::string received;
    std::unique_ptr<TlsSession> tls;
    bool hasPeerClosed = false;  // over TLS: the close came after bytes still being handed on
};

}  // namespace backend
