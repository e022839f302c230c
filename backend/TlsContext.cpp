/*
 * Loads the server's certificate and TLS settings, and wraps accepted sockets in TLS sessions.
 * Accept gives each session a custom BIO that carries the socket number, and OpenSSL then reads
 * and writes through the callbacks here. They mark a blocked call as retryable, which TlsSession
 * sees as WantsRead or WantsWrite.
 */
#include "backend/TlsContext.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>

namespace backend {
namespace {

// The BIO's data pointer holds the socket number itself, not an address, so it must never be
// dereferenced.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

bool IsRetry(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// The library's socket BIO writes with write(), which raises SIGPIPE when the peer has gone.
int SocketWrite(BIO* bio, const char* bytes, int size) {
    // A retry flag left from an earlier call would make a real failure look like a wait.
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::send(SocketOf(bio), bytes, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (count < 0 && IsRetry(errno)) BIO_set_retry_write(bio);
    return static_cast<int>(count);
}

int SocketRead(BIO* bio, char* bytes, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::recv(SocketOf(bio), bytes, static_cast<std::size_t>(size), 0);
    if (count < 0 && IsRetry(errno)) BIO_set_retry_read(bio);
    return static_cast<int>(count);
}

// OpenSSL flushes during the handshake and takes 0 as failure. Nothing is buffered here, so a
// flush has always succeeded.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
    // OpenSSL refuses to read or write through a BIO not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* SocketMethod() {
    // Built once and shared by all connections. It has no destroy callback, so freeing a BIO
    // leaves the socket open for its owner.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without SIGPIPE");
        BIO_meth_set_write(made, &SocketWrite);
        BIO_meth_set_read(made, &SocketRead);
        BIO_meth_set_ctrl(made, &SocketControl);
        BIO_meth_set_create(made, &SocketCreate);
        return made;
    }();
    return method;
}

std::string LastError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

engine::Result<std::shared_ptr<TlsContext>> TlsContext::Load(const std::string& certFile, const std::string& keyFile) {
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) return engine::Failure("TLS unavailable: " + LastError());
    // From here the shared pointer owns the context, so the failure return below frees it too.
    std::shared_ptr<TlsContext> loaded(new TlsContext(context));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // A write may take only part of the bytes, and a retry may pass the same bytes from another
    // address.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_num_tickets(context, 0);  // every connection makes a full handshake; no resumption
    if (SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        return engine::Failure("certificate or key unusable: " + LastError());
    }
    return loaded;
}

TlsContext::~TlsContext() { SSL_CTX_free(context); }

std::unique_ptr<TlsSession> TlsContext::Accept(int socket) const {
    SSL* session = SSL_new(context);
    if (!session) return nullptr;
    BIO* bio = BIO_new(SocketMethod());
    if (!bio) {
        SSL_free(session);
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
    // The session now owns the BIO, used for both directions, and SSL_free releases it.
    SSL_set_bio(session, bio, bio);
    SSL_set_accept_state(session);
    return std::make_unique<TlsSession>(session);
}

}  // namespace backend
