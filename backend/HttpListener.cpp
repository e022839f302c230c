/*
 * One event thread accepts connections and watches them with epoll until a request's head, and its
 * body if the length is known, has arrived. Worker threads then let the router answer and hand the
 * connection back, waking the event thread through an eventfd. A connection has one owner at a
 * time: its unique_ptr moves from parked to a lane, to a worker, to returned and back to parked,
 * so its own fields need no lock. The mutex guards the lanes, returned and the connection counts.
 * Start opens the descriptors before it starts threads, and Stop joins the threads before closing
 * them.
 */
#include "backend/HttpListener.hpp"

#include "engine/log/Log.hpp"

#include "backend/AccessLog.hpp"
#include "backend/BodyRead.hpp"
#include "backend/HttpConnection.hpp"
#include "backend/RequestHead.hpp"
#include "backend/Router.hpp"
#include "backend/TlsContext.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace backend {
namespace {

using Clock = HttpConnection::Clock;
using ConnectionPtr = std::unique_ptr<HttpConnection>;

constexpr int ListenBacklog = 256;
// Answer bytes are gathered up to this size before they are sent, so that many small writes become
// few sends.
constexpr std::size_t FlushBytes = 64 * 1024;
constexpr int SparedDescriptors = 64;  // the database, logs and downloads need files too

// Connections beyond the process's file limit could not be accepted, and a listening socket
// that stays readable would spin the event thread.
int ConnectionLimit(int wanted) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return wanted;
    // With a soft limit of 1024 and 2000 wanted, 960 connections are allowed; with 500 wanted, 500
    // are. A limit below the spared number still leaves one.
    return std::max(1, std::min(wanted, static_cast<int>(files.rlim_cur) - SparedDescriptors));
}

std::string_view StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// A whole answer of short plain text after which the connection closes.
std::string Refusal(int status, std::string_view reason) {
    // The length is counted in bytes, as HTTP wants it, and has to match the reason exactly for
    // the client to find the end of the answer.
    return fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\nConnection: "
        "close\r\n\r\n{}",
        status, StatusText(status), reason.size(), reason);
}

// Method and path from a request line that may be incomplete or malformed, for the access log.
std::pair<std::string, std::string> LoggedRequestLine(std::string_view received) {
    // "GET /a HTTP/1.1" gives GET and /a. A line cut off after "GET" gives GET and "-", and an
    // empty one gives "-" twice, so a log line never has an empty field.
    std::string_view line = received.substr(0, received.find_first_of("\r\n"));
    const auto space = line.find(' ');
    std::string method(line.substr(0, space));
    std::string_view target = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    target = target.substr(0, target.find(' '));
    if (method.empty()) method = "-";
    return {method, std::string(target.empty() ? std::string_view("-") : TargetPath(target))};
}

// Gives the numeric address and sets the port in host byte order. Admit uses the text as the key
// for counting connections per address.
std::string AddressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    return text;
}

// The request the router reads, framed by its length; the answer goes to the connection.
class RequestStream final : public httplib::Stream {
public:
    // Owns the request text but only refers to the connection, so the stream must not outlive it.
    // Serve keeps it on its stack for one request.
    RequestStream(std::string request, HttpConnection& connection, std::chrono::milliseconds writeTimeout)
        : request(std::move(request)), connection(connection), writeTimeout(writeTimeout) {}

    // Only this request's bytes count. What follows them on the connection stays in its buffer for
    // the next request.
    bool is_readable() const override { return offset < request.size(); }
    bool is_writable() const override { return !hasFailed; }
    // Gives 0 once the request is used up, so the reader sees an end of input and never waits on
    // the socket.
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, request.size() - offset);
        std::memcpy(ptr, request.data() + offset, count);
        offset += count;
        return static_cast<ssize_t>(count);
    }
    // Reports the bytes as written while they may only be buffered, so a failed send shows up at a
    // later write or at the last Flush.
    ssize_t write(const char* ptr, size_t size) override {
        pending.append(ptr, size);
        if (pending.size() >= FlushBytes && !Flush()) return -1;
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = connection.Address();
        port = connection.Port();
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(connection.Socket(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            ip = AddressText(address, port);
        }
    }
    socket_t socket() const override { return connection.Socket(); }

    bool Flush() {
        // The time allowed for writing starts with the first flush, so the time a handler takes to
        // compute its answer isn't charged to it. Later flushes share that deadline and don't get
        // a new one.
        if (!hasStartedWriting) writeDeadline = Clock::now() + writeTimeout;
        hasStartedWriting = true;
        // After one failure nothing more is sent, since the client would get an answer with a gap
        // in it.
        if (!hasFailed && !pending.empty()) hasFailed = !connection.SendBefore(pending, writeDeadline);
        pending.clear();
        return !hasFailed;
    }

private:
    std::string request;
    std::size_t offset = 0;
    HttpConnection& connection;
    std::chrono::milliseconds writeTimeout;
    std::string pending;
    bool hasStartedWriting = false;
    bool hasFailed = false;
    Clock::time_point writeDeadline;
};

struct Refused {
    int status = 0;
    std::string reason;
};

// Says which answer an unfinished body read deserves. Closed gets none because nobody is left to
// read it, and Serve ends such a connection before asking here.
std::optional<Refused> RefusalOf(BodyRead read) {
    switch (read) {
        case BodyRead::Done:
        case BodyRead::Closed:
            return std::nullopt;
        case BodyRead::TooLarge:
            return Refused{400, "Request body too large."};
        case BodyRead::Malformed:
            return Refused{400, "Malformed chunked body."};
        case BodyRead::TimedOut:
            return Refused{408, "Request timed out."};
    }
    return std::nullopt;
}

}  // namespace

struct HttpListener::Impl {
    // What a worker wants done after a request: Keep waits for the next one, Close destroys the
    // connection at once, and Linger lets the client read a refusal first.
    enum class Outcome { Keep, Close, Linger };

    Impl(HttpListenerDef def, Router& router) : def(std::move(def)), router(router) {}

    HttpListenerDef def;
    Router& router;
    int listenSocket = -1;
    int epoll = -1;
    int wake = -1;
    // Atomic because RunLoop and Serve read it without the mutex. Stop still sets it under the
    // mutex, so that a worker about to wait cannot miss it.
    std::atomic<bool> isStopping = false;
    std::thread loop;
    std::vector<std::thread> workers;

    // Owned by the event thread: connections waiting for bytes.
    std::unordered_map<int, ConnectionPtr> parked;

    std::mutex mutex;
    // A whole head received: waiting for a worker of its lane.
    struct Lane {
        std::condition_variable hasWork;
        std::deque<ConnectionPtr> ready;
    };
    Lane generalLane;
    Lane slowLane;                        // requests to the slow paths, on workers of their own
    std::vector<ConnectionPtr> returned;  // back from a worker: for the event thread
    // Holds addresses with at least one open connection; an entry goes when its count falls to
    // zero.
    std::unordered_map<std::string, int> perAddress;
    int connectionCount = 0;

    engine::Result<int> Bind();
    void RunLoop();
    void Accept();
    void Admit(int socket, const sockaddr_storage& address);
    void OnReadable(int socket);
    void Park(ConnectionPtr connection);
    void Dispatch(ConnectionPtr connection);
    void TakeReturned();
    void ExpireDeadlines();
    int MillisecondsToNextDeadline() const;
    void RefuseHere(HttpConnection& connection, int status, std::string_view reason);
    // True when the head is whole and, for a body of known length, the body too.
    bool IsReadyForWorker(HttpConnection& connection, std::size_t headEnd);
    void Release(const std::string& address);

    [[nodiscard]] Lane& LaneOf(const HttpConnection& connection);
    void Work(Lane& lane);
    Outcome Serve(HttpConnection& connection);
    Outcome Refuse(HttpConnection& connection, std::string_view method, std::string_view path, const Refused& refused);
    void Return(ConnectionPtr connection);
};

// Tries the resolved addresses in turn and keeps the first that can be both bound and listened on.
// Gives the port actually in use.
engine::Result<int> HttpListener::Impl::Bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(def.port);
    if (::getaddrinfo(def.bindAddress.c_str(), service.c_str(), &hints, &found) != 0) {
        return engine::Failure(fmt::format("cannot resolve {}", def.bindAddress));
    }
    for (addrinfo* candidate = found; candidate && listenSocket < 0; candidate = candidate->ai_next) {
        // Non-blocking, because Accept calls accept4 until it fails; a blocking socket would hold
        // the event thread there.
        int socket = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) continue;
        // SO_REUSEADDR only: SO_REUSEPORT would let another process share the port.
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(socket, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(socket, ListenBacklog) == 0) {
            listenSocket = socket;
        } else {
            ::close(socket);
        }
    }
    ::freeaddrinfo(found);
    if (listenSocket < 0) return engine::Failure(fmt::format("cannot listen on {}:{}", def.bindAddress, def.port));
    // The port is asked from the system, since a configured port of 0 lets the system choose one.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&bound), &length);
    int port = 0;
    AddressText(bound, port);
    return port;
}

// Each round handles up to 64 events and then the deadlines; further ready sockets are reported in
// the next round. A failed wait gives -1, which skips the events but not the deadlines.
void HttpListener::Impl::RunLoop() {
    std::array<epoll_event, 64> events{};
    while (!isStopping) {
        const int count =
            ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), MillisecondsToNextDeadline());
        for (int i = 0; i < count; ++i) {
            const int socket = events[static_cast<std::size_t>(i)].data.fd;
            if (socket == listenSocket) {
                Accept();
            } else if (socket == wake) {
                std::uint64_t signals = 0;
                // Reading sets the eventfd back to zero; otherwise epoll would report it again at
                // once. Several signals may merge into one, which is enough because TakeReturned
                // takes everything.
                static_cast<void>(::read(wake, &signals, sizeof signals));
                TakeReturned();
            } else {
                OnReadable(socket);
            }
        }
        ExpireDeadlines();
    }
    // Done on this thread, the owner of parked, and while the mutex and counts that Release needs
    // still exist.
    parked.clear();
}

// Takes connections until accept4 fails, normally because none is left. After other errors the
// listening socket stays readable and epoll reports it again.
void HttpListener::Impl::Accept() {
    while (true) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int socket =
            ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) return;
        Admit(socket, address);
    }
}

void HttpListener::Impl::Admit(int socket, const sockaddr_storage& address) {
    int port = 0;
    std::string text = AddressText(address, port);
    {
        // Checking the limits and counting the connection happen under one lock, so a Release on a
        // worker thread cannot come between them.
        std::lock_guard lock(mutex);
        int& fromAddress = perAddress[text];
        if (fromAddress >= def.maxConnectionsPerAddress || connectionCount >= def.maxConnections) {
            // The lookup above has created an entry of 0 for a new address, and it is removed so
            // that refused addresses don't pile up in the map.
            if (fromAddress == 0) perAddress.erase(text);
            // Over TLS no plain answer can be sent before the handshake, so the socket is just
            // closed.
            if (!def.tls) {
                const std::string answer = Refusal(503, "Too many connections.");
                static_cast<void>(::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
            }
            ::close(socket);
            return;
        }
        ++fromAddress;
        ++connectionCount;
    }
    // Turns off Nagle's algorithm, which could hold back the last small piece of an answer.
    int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::unique_ptr<TlsSession> tls = def.tls ? def.tls->Accept(socket) : nullptr;
    // From here the connection's destructor closes the socket and gives the counts back through
    // Release, so later failures only need to drop the pointer.
    auto connection =
        std::make_unique<HttpConnection>(socket, text, port, [this, text] { Release(text); }, std::move(tls));
    if (def.tls && !connection->IsTls()) return;  // no memory for the session: closed
    connection->deadline = Clock::now() + def.headerDeadline;
    Park(std::move(connection));
}

// Called from a connection's destructor on whichever thread drops it. As it takes the mutex, a
// connection must never be destroyed while that thread holds it.
void HttpListener::Impl::Release(const std::string& address) {
    std::lock_guard lock(mutex);
    auto found = perAddress.find(address);
    if (found != perAddress.end() && --found->second <= 0) perAddress.erase(found);
    --connectionCount;
}

// Takes in what has arrived on a parked connection and either leaves it parked, closes it, refuses
// it or passes it to a worker.
void HttpListener::Impl::OnReadable(int socket) {
    auto found = parked.find(socket);
    if (found == parked.end()) return;
    HttpConnection& connection = *found->second;
    if (!connection.ReceiveAvailable()) {
        // Destroys the connection, which closes the socket; closing also takes it out of epoll.
        parked.erase(found);
        return;
    }
    std::string& received = connection.Received();
    if (connection.isClosing) {
        received.clear();
        return;
    }
    // Over TLS the socket can be readable without any request bytes, for example during the
    // handshake. The request's clock doesn't start then.
    if (received.empty()) return;
    const auto now = Clock::now();
    if (!connection.hasRequestStarted) {
        connection.hasRequestStarted = true;
        connection.requestStart = now;
        // The first byte can only bring the deadline forward. With 10 s for the head and a first
        // byte 4 s after connecting, the limit stays at 10 s, not 14.
        connection.deadline = std::min(connection.deadline, now + def.headerDeadline);
    }
    if (const auto headEnd = FindHeadEnd(received)) {
        if (!IsReadyForWorker(connection, *headEnd)) return;
        // Moved out before the erase, which would otherwise destroy the connection. It also leaves
        // epoll, since the worker may read the socket itself and the event thread must not be
        // woken for it.
        ConnectionPtr taken = std::move(found->second);
        parked.erase(found);
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, socket, nullptr);
        Dispatch(std::move(taken));
    } else if (received.size() > def.maxHeadBytes) {
        RefuseHere(connection, 431, "Request head too large.");
    }
}

// Keeps a slow upload from occupying a worker. With a head of 200 bytes and a body length of 1000,
// 700 bytes received means waiting, and 1200 means ready.
bool HttpListener::Impl::IsReadyForWorker(HttpConnection& connection, std::size_t headEnd) {
    const std::string& received = connection.Received();
    const auto head = RequestHead::Parse(std::string_view(received).substr(0, headEnd));
    if (!head) return true;  // the worker refuses it
    const BodyFraming framing = head->Framing(def.maxBodyBytes);
    // Refusals and chunked bodies are the worker's; a body of known length is awaited here.
    if (framing.kind != BodyFraming::Kind::Length || received.size() - headEnd >= framing.length) return true;
    // Done once per request, so bytes that trickle in don't extend the body's deadline and the 100
    // Continue isn't sent twice.
    if (!connection.isAwaitingBody) {
        connection.isAwaitingBody = true;
        connection.deadline = Clock::now() + def.bodyDeadline;
        if (head->ExpectsContinue()) connection.SendWithoutWaiting("HTTP/1.1 100 Continue\r\n\r\n");
    }
    return false;
}

// Refuses on the event thread, so nothing here may wait; a client that isn't reading may miss part
// of the answer. The connection stays parked for a while, because closing a socket with unread
// bytes can reset it and lose the answer on its way.
void HttpListener::Impl::RefuseHere(HttpConnection& connection, int status, std::string_view reason) {
    const auto [method, path] = LoggedRequestLine(connection.Received());
    // Logged first: a client that has its answer finds the line written.
    AccessLog::Write(method, path, status, connection.requestStart);
    connection.SendWithoutWaiting(Refusal(status, reason));
    connection.CloseSending();
    connection.Received().clear();
    connection.isClosing = true;
    connection.deadline = Clock::now() + def.closingLinger;
}

// Only the event thread calls this. Bytes that reached the socket while it was out of epoll are
// reported right after the add. If the add fails, the connection is dropped and so closed.
void HttpListener::Impl::Park(ConnectionPtr connection) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = connection->Socket();
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, connection->Socket(), &event) != 0) return;
    parked[connection->Socket()] = std::move(connection);
}

// Reads the path from the buffer, so it has to run while the head is still there. Without slow
// workers everything goes to the general lane, since nobody would empty the slow one.
HttpListener::Impl::Lane& HttpListener::Impl::LaneOf(const HttpConnection& connection) {
    const std::string path = LoggedRequestLine(connection.Received()).second;
    const bool isSlow = std::find(def.slowPaths.begin(), def.slowPaths.end(), path) != def.slowPaths.end();
    return isSlow && def.slowWorkerCount > 0 ? slowLane : generalLane;
}

void HttpListener::Impl::Dispatch(ConnectionPtr connection) {
    // The lane is chosen before the move, which leaves the pointer empty.
    Lane& lane = LaneOf(*connection);
    {
        std::lock_guard lock(mutex);
        lane.ready.push_back(std::move(connection));
    }
    lane.hasWork.notify_one();
}

// Gives connections back from workers a new deadline and decides where they go next.
void HttpListener::Impl::TakeReturned() {
    std::vector<ConnectionPtr> back;
    {
        std::lock_guard lock(mutex);
        // The swap keeps the lock short. It also has to be released before Dispatch, which takes
        // the same mutex.
        back.swap(returned);
    }
    const auto now = Clock::now();
    for (ConnectionPtr& connection : back) {
        if (connection->isClosing) {
            connection->deadline = now + def.closingLinger;
            Park(std::move(connection));
            continue;
        }
        // Bytes of the next request may have come with the last one.
        connection->hasRequestStarted = !connection->Received().empty();
        connection->isAwaitingBody = false;
        connection->requestStart = now;
        // Leftover bytes mean a request is under way and gets the head's deadline; an empty buffer
        // gets the idle one.
        connection->deadline = now + (connection->hasRequestStarted ? def.headerDeadline : def.idleTimeout);
        const auto headEnd = connection->hasRequestStarted ? FindHeadEnd(connection->Received()) : std::nullopt;
        // A request that is already whole goes straight to a lane. Its bytes have left the socket,
        // so epoll might never report them.
        if (headEnd && IsReadyForWorker(*connection, *headEnd)) {
            Dispatch(std::move(connection));
        } else {
            Park(std::move(connection));
        }
    }
}

// A request that has started and run late is answered with 408 and lingers. Idle connections, and
// those whose linger is over, are closed without a word.
void HttpListener::Impl::ExpireDeadlines() {
    const auto now = Clock::now();
    for (auto it = parked.begin(); it != parked.end();) {
        HttpConnection& connection = *it->second;
        if (connection.deadline > now) {
            ++it;
        } else if (connection.hasRequestStarted && !connection.isClosing) {
            // Moves the deadline on and sets isClosing, so the next expiry of this connection
            // erases it.
            RefuseHere(connection, 408, "Request timed out.");
            ++it;
        } else {
            it = parked.erase(it);
        }
    }
}

// Waits one second at most. Rounding up avoids rounds with a time-out of 0 just before a deadline,
// and the lower bound of 0 matters because epoll_wait takes -1 as waiting forever.
int HttpListener::Impl::MillisecondsToNextDeadline() const {
    auto next = Clock::now() + std::chrono::seconds(1);
    for (const auto& [socket, connection] : parked) next = std::min(next, connection->deadline);
    return static_cast<int>(
        std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count()));
}

void HttpListener::Impl::Work(Lane& lane) {
    while (true) {
        ConnectionPtr connection;
        {
            std::unique_lock lock(mutex);
            lane.hasWork.wait(lock, [this, &lane] { return isStopping || !lane.ready.empty(); });
            // Stopping comes before queued work: connections still in the lane are left for Stop
            // to drop.
            if (isStopping) return;
            connection = std::move(lane.ready.front());
            lane.ready.pop_front();
        }
        switch (Serve(*connection)) {
            case Outcome::Keep:
                Return(std::move(connection));
                break;
            case Outcome::Linger:
                connection->isClosing = true;
                Return(std::move(connection));
                break;
            // Nothing to hand back: the pointer goes out of scope at the end of this pass, which
            // closes the connection.
            case Outcome::Close:
                break;
        }
    }
}

void HttpListener::Impl::Return(ConnectionPtr connection) {
    {
        std::lock_guard lock(mutex);
        // The connection is a parameter and outlives the lock guard, so when it is dropped here
        // its Release can take the mutex.
        if (isStopping) return;
        returned.push_back(std::move(connection));
    }
    const std::uint64_t signal = 1;
    // Written after the push, so that the event thread finds the connection when it wakes.
    static_cast<void>(::write(wake, &signal, sizeof signal));
}

// Handles one request from head to answer on a worker thread, where waiting for the client is
// allowed up to a deadline.
HttpListener::Impl::Outcome HttpListener::Impl::Serve(HttpConnection& connection) {
    AccessLog::Begin(connection.requestStart);
    std::string& received = connection.Received();
    // Dereferenced without a check: only connections whose head has been found whole are
    // dispatched.
    const std::size_t headEnd = *FindHeadEnd(received);
    const auto head = RequestHead::Parse(std::string_view(received).substr(0, headEnd));
    if (!head) {
        const auto [method, path] = LoggedRequestLine(received);
        return Refuse(connection, method, path, {400, "Malformed request."});
    }
    // head is still used after this, so it must not point into the buffer.
    received.erase(0, headEnd);
    const std::string path(TargetPath(head->target));
    const BodyFraming framing = head->Framing(def.maxBodyBytes);
    if (framing.kind == BodyFraming::Kind::Refused) {
        return Refuse(connection, head->method, path, {framing.status, framing.reason});
    }
    const auto bodyDeadline = Clock::now() + def.bodyDeadline;
    // A body of known length has normally been awaited by the event thread, so it is mostly
    // chunked bodies that are read from the socket here.
    const bool isBodyPending = framing.kind == BodyFraming::Kind::Chunked ||
                               (framing.kind == BodyFraming::Kind::Length && received.size() < framing.length);
    if (isBodyPending && head->ExpectsContinue() &&
        !connection.SendBefore("HTTP/1.1 100 Continue\r\n\r\n", bodyDeadline)) {
        return Outcome::Close;
    }
    std::string body;
    BodyRead read = BodyRead::Done;
    if (framing.kind == BodyFraming::Kind::Length) {
        read = AwaitBytes(connection, framing.length, bodyDeadline);
        if (read == BodyRead::Done) {
            // Takes just the body. With a length of 5 and "helloGET /" in the buffer, "hello" is
            // the body and "GET /" stays for the next request.
            body.assign(received, 0, framing.length);
            received.erase(0, framing.length);
        }
    } else if (framing.kind == BodyFraming::Kind::Chunked) {
        read = ReadChunked(connection, def.maxBodyBytes, body, bodyDeadline);
    }
    if (read == BodyRead::Closed) return Outcome::Close;
    if (auto refused = RefusalOf(read)) return Refuse(connection, head->method, path, *refused);

    // Counts the current request too: with a maximum of 100, the one that finds servedCount at 99
    // is the last.
    const bool isLast = head->WantsClose() || connection.servedCount + 1 >= def.maxRequestsPerConnection || isStopping;
    // The head is written anew with the body's real length, so the router sees a plain framed
    // request even if the body came in chunks.
    RequestStream stream(head->WithLength(body.size()) + body, connection, def.writeTimeout);
    bool isClosedByClient = false;
    const bool isAnswered = router.Serve(stream, isLast, isClosedByClient);
    // Sends what is still buffered; for an answer below FlushBytes this is the whole of it.
    const bool isSent = stream.Flush();
    ++connection.servedCount;
    return isAnswered && isSent && !isLast && !isClosedByClient ? Outcome::Keep : Outcome::Close;
}

// Counterpart of RefuseHere on a worker, where the send may wait. Its result doesn't matter, as
// the connection ends either way. TakeReturned sets the linger deadline once the connection is
// back.
HttpListener::Impl::Outcome HttpListener::Impl::Refuse(HttpConnection& connection, std::string_view method,
                                                       std::string_view path, const Refused& refused) {
    AccessLog::Write(method, path, refused.status);
    static_cast<void>(connection.SendBefore(Refusal(refused.status, refused.reason), Clock::now() + def.writeTimeout));
    connection.CloseSending();
    connection.Received().clear();
    return Outcome::Linger;
}

HttpListener::HttpListener(HttpListenerDef def, Router& router)
    : impl(std::make_unique<Impl>(std::move(def), router)) {}

HttpListener::~HttpListener() { Stop(); }

engine::Result<int> HttpListener::Start() {
    // Lowered before anything is accepted, so Admit already works with the reduced number.
    impl->def.maxConnections = ConnectionLimit(impl->def.maxConnections);
    auto port = impl->Bind();
    if (!port) return port;
    impl->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    impl->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl->epoll < 0 || impl->wake < 0) return engine::Failure(std::string("cannot wait for connections"));
    for (int socket : {impl->listenSocket, impl->wake}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = socket;
        ::epoll_ctl(impl->epoll, EPOLL_CTL_ADD, socket, &event);
    }
    impl->loop = std::thread([this] { impl->RunLoop(); });
    // There is at least one general worker, while the slow lane may have none; LaneOf allows for
    // that.
    for (int i = 0; i < std::max(1, impl->def.workerCount); ++i) {
        impl->workers.emplace_back([this] { impl->Work(impl->generalLane); });
    }
    for (int i = 0; i < impl->def.slowWorkerCount; ++i) {
        impl->workers.emplace_back([this] { impl->Work(impl->slowLane); });
    }
    return port;
}

// Waits for requests being served to finish, but drops those still queued. A second call, such as
// the destructor's after an explicit Stop, returns at once because the loop thread is no longer
// joinable.
void HttpListener::Stop() {
    if (!impl->loop.joinable()) return;
    {
        std::lock_guard lock(impl->mutex);
        impl->isStopping = true;
    }
    impl->generalLane.hasWork.notify_all();
    impl->slowLane.hasWork.notify_all();
    // Wakes the event thread from epoll_wait, which could otherwise sleep for up to a second
    // before it sees isStopping.
    const std::uint64_t signal = 1;
    static_cast<void>(::write(impl->wake, &signal, sizeof signal));
    impl->loop.join();
    for (std::thread& worker : impl->workers) worker.join();
    impl->workers.clear();
    // Cleared here and without the mutex, because each connection dropped calls Release, which
    // locks it. Leaving this to the destructor would be too late: perAddress is declared after the
    // lanes and so is destroyed before them.
    impl->generalLane.ready.clear();
    impl->slowLane.ready.clear();
    impl->returned.clear();
    // Closed last, since workers write to wake and the event thread uses all three until they are
    // joined.
    for (int socket : {impl->listenSocket, impl->epoll, impl->wake}) {
        if (socket >= 0) ::close(socket);
    }
    impl->listenSocket = impl->epoll = impl->wake = -1;
}

}  // namespace backend
