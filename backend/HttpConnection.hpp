#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace backend {

/// One accepted TCP connection (non-blocking socket) and the bytes received on it that no
/// request has used yet. Waits never block past the deadline they are given.
class HttpConnection {
public:
    using Clock = std::chrono::steady_clock;

    /// Takes the socket; `onClosed` runs once when the connection is destroyed.
    HttpConnection(int socket, std::string address, int port, std::function<void()> onClosed);
    ~HttpConnection();  // closes the socket
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    [[nodiscard]] int Socket() const { return socket; }
    [[nodiscard]] const std::string& Address() const { return address; }
    [[nodiscard]] int Port() const { return port; }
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

    // Where the connection stands between requests, kept by the listener.
    Clock::time_point requestStart;  // the first byte of the current request
    Clock::time_point deadline;      // the head must be in, or the idle connection closes, by then
    bool hasRequestStarted = false;
    bool isAwaitingBody = false;  // the head is in; the deadline is now the body's
    bool isClosing = false;       // refused: what still arrives is read and dropped until the deadline
    int servedCount = 0;

private:
    bool Wait(short events, Clock::time_point deadline) const;

    int socket;
    std::string address;
    int port;
    std::function<void()> onClosed;
    std::string received;
};

}  // namespace backend
