/*
 * Moves bytes between a non-blocking socket and its users, directly or through a TLS session.
 * Received bytes pile up in one buffer from which the owner removes what it has used. The calls
 * that wait share one deadline check in Wait, while the others return at once with whatever the
 * socket allowed.
 */
#include "backend/HttpConnection.hpp"

#include "backend/TlsSession.hpp"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace backend {
namespace {

constexpr std::size_t ReceiveChunkBytes = 16 * 1024;

}  // namespace

HttpConnection::HttpConnection(int socket, std::string address, int port, std::function<void()> onClosed,
                               std::unique_ptr<TlsSession> tls)
    : socket(socket), address(std::move(address)), port(port), onClosed(std::move(onClosed)), tls(std::move(tls)) {}

HttpConnection::~HttpConnection() {
    // The closing alert needs an open socket, so TLS ends first. onClosed comes last, when the
    // descriptor is already free.
    if (tls) tls->Close();
    tls.reset();
    ::close(socket);
    if (onClosed) onClosed();
}

bool HttpConnection::ReceiveAvailable() { return tls ? ReceiveAvailableTls() : ReceiveAvailablePlain(); }

bool HttpConnection::ReceiveAvailablePlain() {
    std::array<char, ReceiveChunkBytes> chunk{};
    const ssize_t count = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (count > 0) {
        received.append(chunk.data(), static_cast<std::size_t>(count));
        return true;
    }
    // An error that only means "nothing yet" counts as open. A count of 0 is the peer's close and
    // gives false.
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

bool HttpConnection::ReceiveAvailableTls() {
    if (hasPeerClosed) return false;
    const TlsSession::Progress progress = tls->Read(received);
    hasPeerClosed = progress == TlsSession::Progress::Ended;
    return !hasPeerClosed;
}

// Growth of the buffer is the sign of success, so a wake-up that brought no bytes simply waits
// again.
bool HttpConnection::ReceiveBefore(Clock::time_point deadline) {
    const std::size_t before = received.size();
    while (received.size() == before) {
        if (!tls) {
            if (!Wait(POLLIN, deadline) || !ReceiveAvailablePlain()) return false;
            continue;
        }
        // The session is read before any wait, since it may hold bytes that poll on the socket
        // cannot show.
        switch (tls->Read(received)) {
            case TlsSession::Progress::Done:
                break;
            case TlsSession::Progress::WantsRead:
                if (!Wait(POLLIN, deadline)) return false;
                break;
            case TlsSession::Progress::WantsWrite:
                if (!Wait(POLLOUT, deadline)) return false;
                break;
            case TlsSession::Progress::Ended:
                return false;
        }
    }
    return true;
}

// One deadline covers all the bytes, and it is looked at only when the socket has to be waited
// for. If 60,000 of 100,000 bytes are taken, the loop goes on with the other 40,000.
bool HttpConnection::SendBefore(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (tls) {
            std::size_t written = 0;
            switch (tls->Write(bytes, written)) {
                case TlsSession::Progress::Done:
                    bytes.remove_prefix(written);
                    break;
                case TlsSession::Progress::WantsRead:
                    // A TLS write may first need bytes from the peer, so here sending waits for
                    // reading.
                    if (!Wait(POLLIN, deadline)) return false;
                    break;
                case TlsSession::Progress::WantsWrite:
                    if (!Wait(POLLOUT, deadline)) return false;
                    break;
                case TlsSession::Progress::Ended:
                    return false;
            }
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which
        // would end the process.
        const ssize_t count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        } else if (!Wait(POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

void HttpConnection::SendWithoutWaiting(std::string_view bytes) {
    if (!tls) {
        static_cast<void>(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
        return;
    }
    std::size_t written = 0;
    while (!bytes.empty() && tls->Write(bytes, written) == TlsSession::Progress::Done) bytes.remove_prefix(written);
}

void HttpConnection::CloseSending() {
    // The alert has to go out before the shutdown, after which nothing more can be sent.
    if (tls) tls->Close();
    ::shutdown(socket, SHUT_WR);
}

bool HttpConnection::Wait(short events, Clock::time_point deadline) const {
    while (true) {
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as a time-out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{socket, events, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(left));
        // Also true for an error or hang-up on the socket; the read or send that follows reports
        // it.
        if (result > 0) return true;
        if (result < 0 && errno != EINTR) return false;
    }
}

}  // namespace backend
