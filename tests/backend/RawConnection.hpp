#pragma once

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

/// A plain or TLS connection to a loopback server, for requests the web client would never
/// send: bytes as given, from a chosen loopback source address, answers read with a bounded
/// wait. Over TLS the handshake runs in the constructor (the server's certificate is not
/// checked); a connection whose handshake failed has ended.
class RawConnection {
public:
    struct Answer {
        int status = 0;
        std::string body;
    };

    explicit RawConnection(int port, const char* sourceAddress = "127.0.0.1", bool isTls = false) {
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
        if (isConnected && isTls) StartTls();
    }
    ~RawConnection() {
        if (tls) SSL_free(tls);
        if (context) SSL_CTX_free(context);
        ::close(socket);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool IsConnected() const { return isConnected; }
    /// True once the server closed the connection (or, over TLS, refused the handshake).
    [[nodiscard]] bool HasEnded() const { return hasEnded; }

    /// False when the server no longer takes bytes (it closed the connection).
    bool Send(const std::string& bytes) {
        if (hasEnded) return false;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count =
                tls ? WriteTls(bytes.data() + sent, bytes.size() - sent)
                    : ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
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
    void StartTls() {
        // The server may close while a test still writes; OpenSSL writes without MSG_NOSIGNAL.
        std::signal(SIGPIPE, SIG_IGN);
        context = SSL_CTX_new(TLS_client_method());
        tls = SSL_new(context);
        SSL_set_fd(tls, socket);
        hasEnded = SSL_connect(tls) != 1;
        // From here reads wait in poll only: a record without data (a session ticket) must not block.
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    }

    // A write over TLS on the non-blocking socket; the bytes taken, or -1 once the server is gone.
    ssize_t WriteTls(const char* bytes, std::size_t size) {
        while (true) {
            const int count = SSL_write(tls, bytes, static_cast<int>(size));
            if (count > 0) return count;
            if (SSL_get_error(tls, count) != SSL_ERROR_WANT_WRITE) return -1;
            pollfd ready{socket, POLLOUT, 0};
            if (::poll(&ready, 1, 5000) <= 0) return -1;
        }
    }

    bool ReceiveBefore(std::chrono::steady_clock::time_point deadline) {
        if (hasEnded) return false;
        if (!tls || SSL_pending(tls) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{socket, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        }
        char chunk[16384];
        const ssize_t count =
            tls ? SSL_read(tls, chunk, static_cast<int>(sizeof chunk)) : ::recv(socket, chunk, sizeof chunk, 0);
        if (count <= 0 && tls && SSL_get_error(tls, static_cast<int>(count)) == SSL_ERROR_WANT_READ) return true;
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
    SSL_CTX* context = nullptr;
    SSL* tls = nullptr;
    std::string received;
};

}  // namespace test
