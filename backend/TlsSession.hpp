#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <openssl/types.h>


namespace backend {

/// One TLS connection over a non-blocking socket; nothing here waits. The socket stays its
/// owner's. Writes never raise SIGPIPE: the session sends with MSG_NOSIGNAL itself.
class TlsSession {
public:
    /// What an operation needs before it can go on, or that the connection is over.
    enum class Progress { Done, WantsRead, WantsWrite, Ended };

    explicit TlsSession(SSL* session) : session(session) {}
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    /// Appends the bytes that can be decrypted now (finishing the handshake first); Done once
    /// something was appended, Ended when the peer closed or the connection failed.
    Progress Read(std::string& received);
    /// Encrypts and sends a part of `bytes`; Done with `written` set when some were taken.
    Progress Write(std::string_view bytes, std::size_t& written);
    /// Sends the closing alert, if the socket takes it at once.
    void Close();

private:
    SSL* session;
};

}  // namespace backend
