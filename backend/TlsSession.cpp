#include "backend/TlsSession.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>

namespace backend {
namespace {

constexpr std::size_t ReadChunkBytes = 16 * 1024;  // a whole record
// Read at once at most, like the plain connection's few reads a wake, unless the session holds
// decrypted bytes that no socket wake would come for.
constexpr std::size_t ReadLimitBytes = 64 * 1024;

TlsSession::Progress ProgressOf(SSL* session, int result) {
    switch (SSL_get_error(session, result)) {
        case SSL_ERROR_WANT_READ:
            return TlsSession::Progress::WantsRead;
        case SSL_ERROR_WANT_WRITE:
            return TlsSession::Progress::WantsWrite;
        default:
            return TlsSession::Progress::Ended;
    }
}

}  // namespace

TlsSession::~TlsSession() { SSL_free(session); }

TlsSession::Progress TlsSession::Read(std::string& received) {
    std::array<char, ReadChunkBytes> chunk{};
    std::size_t total = 0;
    while (true) {
        ERR_clear_error();
        std::size_t count = 0;
        const int result = SSL_read_ex(session, chunk.data(), chunk.size(), &count);
        // What came before the peer's close is handed on first; the next read tells of the close.
        if (result != 1) return total > 0 ? Progress::Done : ProgressOf(session, result);
        received.append(chunk.data(), count);
        total += count;
        if (total >= ReadLimitBytes && SSL_pending(session) == 0) return Progress::Done;
    }
}

TlsSession::Progress TlsSession::Write(std::string_view bytes, std::size_t& written) {
    written = 0;
    if (bytes.empty()) return Progress::Done;
    ERR_clear_error();
    const int result = SSL_write_ex(session, bytes.data(), bytes.size(), &written);
    return result == 1 ? Progress::Done : ProgressOf(session, result);
}

void TlsSession::Close() {
    ERR_clear_error();
    if (SSL_is_init_finished(session)) static_cast<void>(SSL_shutdown(session));
}

}  // namespace backend
