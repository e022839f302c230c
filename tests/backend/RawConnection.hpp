#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

/// A plain TCP connection to a loopback server, for requests the web client would never send:
/// bytes as given, from a chosen loopback source address, answers read with a bounded wait.
class RawConnection {
public:
    struct Answer {
        int status = 0;
        std::string body;
    };

    explicit RawConnection(int port, const char* sourceAddress = "127.0.0.1") {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, sourceAddress, &source.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        isConnected = ::bind(socket, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
                      ::connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawConnection() { ::close(socket); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool IsConnected() const { return isConnected; }

    /// False when the server no longer takes bytes (it closed the connection).
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    /// The next whole answer (its head and Content-Length body), or nothing when none came
    /// within the wait or the connection closed first.
    std::optional<Answer> Read(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (true) {
            if (auto answer = TakeAnswer()) return answer;
            if (!ReceiveBefore(deadline)) return std::nullopt;
        }
    }

    /// True when the server closed the connection (or reset it) within the wait.
    bool IsClosedBy(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (ReceiveBefore(deadline)) {
        }
        return hasEnded;
    }

private:
    bool ReceiveBefore(std::chrono::steady_clock::time_point deadline) {
        if (hasEnded) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[16384];
        const ssize_t count = ::recv(socket, chunk, sizeof chunk, 0);
        if (count <= 0) {
            hasEnded = true;
            return false;
        }
        received.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    std::optional<Answer> TakeAnswer() {
        const auto headEnd = received.find("\r\n\r\n");
        if (headEnd == std::string::npos || received.rfind("HTTP/1.", 0) != 0) return std::nullopt;
        std::size_t length = 0;
        const auto field = received.find("Content-Length: ");
        if (field != std::string::npos && field < headEnd) length = std::stoul(received.substr(field + 16));
        if (received.size() < headEnd + 4 + length) return std::nullopt;
        Answer answer{std::stoi(received.substr(9, 3)), received.substr(headEnd + 4, length)};
        received.erase(0, headEnd + 4 + length);
        return answer;
    }

    int socket = -1;
    bool isConnected = false;
    bool hasEnded = false;
    std::string received;
};

}  // namespace test
