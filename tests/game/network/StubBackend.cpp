/*
 * Opens real loopback TCP sockets for tests that need a backend which hangs or refuses, and hands
 * out their addresses as URLs.
 */
#include "tests/game/network/StubBackend.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

int BindLoopback(int type, int& port) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

SilentBackend::SilentBackend() {
    socket = BindLoopback(SOCK_STREAM, port);
    ::listen(socket, 16);
}

SilentBackend::~SilentBackend() { ::close(socket); }

std::string ClosedBackendUrl() {
    int port = 0;
    // Bound but never listening, then closed, so the port number outlives its socket.
    const int fd = BindLoopback(SOCK_STREAM, port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace testsupport
