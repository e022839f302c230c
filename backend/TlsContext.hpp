#pragma once

#include "engine/core/Result.hpp"

#include "backend/TlsSession.hpp"

#include <memory>
#include <string>

#include <openssl/types.h>


namespace backend {

/// The server's certificate and key, loaded once, and the settings every TLS connection shares:
/// TLS 1.2 or later, no compression, renegotiation or resumption.
class TlsContext {
public:
    /// The certificate chain and the private key (PEM files), or why they cannot be used.
    static engine::Result<std::shared_ptr<TlsContext>> Load(const std::string& certFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    /// The server side of a new connection on a non-blocking socket; its handshake runs as the
    /// first bytes are read.
    [[nodiscard]] std::unique_ptr<TlsSession> Accept(int socket) const;

private:
    explicit TlsContext(SSL_CTX* context) : context(context) {}

    SSL_CTX* context;
};

}  // namespace backend
