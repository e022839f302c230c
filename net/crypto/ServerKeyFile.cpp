/*
 * Turns a server key pair into JSON text and back, and moves that text to and from disk. Loading
 * checks the file size, warns about open permissions, reads the content and hands it to the
 * parser, which accepts it when both halves decode and belong together. Writing goes through a
 * temporary file that is filled and synced before it takes the final name. Problems found along
 * the way come back as a failed result with a short reason.
 */
#include "net/crypto/ServerKeyFile.hpp"

#include "engine/log/Log.hpp"
#include "net/crypto/Sodium.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace net {
namespace {

constexpr std::uintmax_t MaxKeyFileBytes = 4096;

std::string ToBase64(std::span<const std::byte> bytes) {
    // The encoded length includes the terminating zero: 32 key bytes give 44 characters plus the
    // zero, so 45, and the string ends up with 44.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating zero
    return text;
}

bool FromBase64(const std::string& text, std::array<std::byte, ServerKeyPair::KeyBytes>& out) {
    std::size_t length = 0;
    const int status = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                                         text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    // Text that decodes to more than 32 bytes already fails in the status; the length check
    // catches text that is valid base64 but too short.
    return status == 0 && length == out.size();
}

std::optional<std::string> Field(const nlohmann::json& document, const char* name) {
    const auto found = document.find(name);
    // A field of another JSON type counts as missing, so get never meets a value it cannot
    // convert.
    if (found == document.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void Wipe(std::string& text) {
    // sodium_memzero is not optimised away, unlike a plain memset; it must run before clear, which
    // sets the size to zero.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

std::string SystemError(const char* what) {
    // Reads errno, so call it straight after the failed system call, before another call can
    // change it.
    return std::string(what) + ": " + std::strerror(errno);
}

engine::Result<void> WriteAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        // One write may take only part of the text, so the loop goes on from the first byte not
        // yet written.
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        // A count of zero is a failure too; otherwise the loop could spin without progress.
        if (count <= 0) return engine::Failure(SystemError("write failed"));
        written += static_cast<std::size_t>(count);
    }
    // The data must reach the disk before the caller gives the file its final name.
    if (::fsync(descriptor) != 0) return engine::Failure(SystemError("fsync failed"));
    return {};
}

// The key still loads, so that a server does not lose its identity over a mode, but the
// operator learns that the private key may have leaked.
void WarnIfOthersCanRead(const std::filesystem::path& path) {
    using std::filesystem::perms;
    std::error_code error;
    const perms permissions = std::filesystem::status(path, error).permissions();
    // Mode 0644 leaves 0044 after the mask and warns, 0600 leaves nothing. A failed status query
    // gives no warning.
    if (error || (permissions & (perms::group_all | perms::others_all)) == perms::none) return;
    engine::log::Warn("encryption", "key file path={} is open to other users (mode {:o}); it should be 0600",
                      path.string(), static_cast<unsigned>(permissions & perms::mask));
}

}  // namespace

engine::Result<ServerKeyPair> ParseServerKeyFile(std::string_view text) {
    InitSodium();
    if (text.size() > MaxKeyFileBytes) return engine::Failure(std::string("file too large"));
    // With exceptions switched off, bad JSON yields a discarded value instead of a throw.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return engine::Failure(std::string("not a JSON object"));
    std::optional<std::string> publicText = Field(document, "publicKey");
    std::optional<std::string> privateText = Field(document, "privateKey");
    if (!publicText || !privateText) return engine::Failure(std::string("publicKey or privateKey missing"));
    ServerKeyPair keys;
    const bool isDecoded = FromBase64(*publicText, keys.publicKey) && FromBase64(*privateText, keys.privateKey);
    // Comes before the result is tested, so this string is wiped on the failure path as well.
    Wipe(*privateText);
    if (!isDecoded) return engine::Failure(std::string("a key is not 32 bytes of base64"));
    if (!keys.IsConsistent()) return engine::Failure(std::string("publicKey does not belong to privateKey"));
    return keys;
}

engine::Result<ServerKeyPair> LoadServerKeyFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return engine::Failure(error.message());
    // Stops a huge file before it is read into memory; the parser repeats the limit on the text
    // really read.
    if (size > MaxKeyFileBytes) return engine::Failure(std::string("file too large"));
    WarnIfOthersCanRead(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Failure(std::string("cannot open file"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto keys = ParseServerKeyFile(text);
    Wipe(text);
    return keys;
}

engine::Result<void> WriteServerKeyFile(const std::filesystem::path& path, const ServerKeyPair& keys, bool overwrite) {
    InitSodium();
    // mkstemp writes the unique suffix into this string. The file lies beside its target because
    // rename and link work only within one file system.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return engine::Failure(SystemError("cannot create file"));
    std::string text = nlohmann::json{{"version", 1},
                                      {"publicKey", ToBase64(keys.publicKey)},
                                      {"privateKey", ToBase64(keys.privateKey)}}
                           .dump(2) +
                       "\n";
    // The mode is set on the open descriptor before the first key byte is written.
    auto written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 ? WriteAll(descriptor, text)
                                                                : engine::Failure(SystemError("chmod failed"));
    Wipe(text);
    ::close(descriptor);
    // After a link the temporary name is a second name for the same file, and the unlink below
    // removes just that one. After a rename it no longer exists, so the unlink changes nothing.
    if (written) {
        // link() refuses an existing target, rename() replaces it; both are atomic.
        const int status = overwrite ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str());
        if (status != 0) written = engine::Failure(errno == EEXIST ? std::string("file exists") : SystemError("cannot place file"));
    }
    ::unlink(temporary.c_str());
    return written;
}

}  // namespace net
