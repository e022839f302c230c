/*
 * Turns relative asset paths into decoded, shared objects read from below one root folder. A typed
 * load comes down to LoadErased, which answers from the cache or calls LoadUncached. That builds
 * the candidate names, checks them all as text, resolves each to a real file and hands the bytes
 * of the first one found to the decoder. The result is stored under type and path even when it is
 * null, so a later request with the same key stays off the disk. One mutex guards the cache and
 * the lookup counter, and it is never held during file access or decoding.
 */
#include "engine/assets/Assets.hpp"

#include "engine/log/Log.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view Tag = "assets";

std::optional<std::vector<std::byte>> ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::vector<char> chars((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) return std::nullopt;
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char value) { return static_cast<std::byte>(value); });
    return bytes;
}

// Compares whole path components, not characters, so /a/assets2/x does not count as inside
// /a/assets. The file must also have at least one component beyond the folder, so the folder
// itself fails.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileAt != file.end();
}

// The newline keeps the parts apart: "a" with {".b", ".c"} and "a.b" with {".c"} would otherwise
// share the key "a.b.c". The order of the extensions is part of the key because it decides which
// file is found first.
std::string CacheName(std::string_view path, std::initializer_list<std::string_view> extensions) {
    std::string name(path);
    for (const std::string_view extension : extensions) {
        name.push_back('\n');
        name.append(extension);
    }
    return name;
}

// Resolve compares real file locations with the root, so a root reached through a symlink must be
// resolved too or every file would look outside. Making it absolute also fixes it against later
// changes of the working directory.
std::filesystem::path Canonical(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
    return error ? std::filesystem::absolute(folder, error).lexically_normal() : resolved;
}

}  // namespace

Assets::Assets(std::filesystem::path root) : root(Canonical(root)) {}

std::filesystem::path Assets::DefaultRoot() {
    const char* configured = std::getenv("QUORVANE_ASSETS");
    // A variable that is set but empty counts as unset. A non-empty value is returned without
    // checking that the folder exists.
    if (configured && *configured) return configured;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // For /opt/game/build/bin/app this gives /opt/game/assets. Where the link cannot be read,
        // the relative fallback below applies.
        const std::filesystem::path beside = (executable.parent_path() / ".." / ".." / "assets").lexically_normal();
        if (std::filesystem::is_directory(beside, error)) return beside;
    }
    return std::filesystem::path("assets");
}

std::shared_ptr<const std::string> Assets::LoadText(std::string_view path,
                                                    std::initializer_list<std::string_view> extensions) {
    return Load<std::string>(
        path,
        [](std::span<const std::byte> bytes) {
            return std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        },
        extensions);
}

std::shared_ptr<const std::vector<std::byte>> Assets::LoadBytes(std::string_view path,
                                                                std::initializer_list<std::string_view> extensions) {
    return Load<std::vector<std::byte>>(
        path,
        [](std::span<const std::byte> bytes) {
            return std::make_shared<const std::vector<std::byte>>(bytes.begin(), bytes.end());
        },
        extensions);
}

std::size_t Assets::DiskLookups() const {
    const std::lock_guard lock(mutex);
    return diskLookups;
}

std::shared_ptr<const void> Assets::LoadErased(std::type_index type, std::string_view path,
                                               std::initializer_list<std::string_view> extensions,
                                               const Decoder& decode) {
    Key key{type, CacheName(path, extensions)};
    {
        const std::lock_guard lock(mutex);
        const auto found = cache.find(key);
        // The stored pointer may be null: that is a remembered miss, returned without another
        // search.
        if (found != cache.end()) return found->second;
    }
    // Disk and decoding run unlocked so that a loader may load other assets; if two threads race,
    // the first result stored wins and both return it.
    std::shared_ptr<const void> loaded = LoadUncached(path, extensions, decode);
    const std::lock_guard lock(mutex);
    return cache.emplace(std::move(key), std::move(loaded)).first->second;
}

std::shared_ptr<const void> Assets::LoadUncached(std::string_view path,
                                                 std::initializer_list<std::string_view> extensions,
                                                 const Decoder& decode) {
    std::vector<std::string> candidates{std::string(path)};
    for (const std::string_view extension : extensions) candidates.push_back(std::string(path) + std::string(extension));
    // All names are checked before the disk is touched, so one refused candidate fails the whole
    // request and leaves the lookup count unchanged.
    for (const std::string& candidate : candidates) {
        if (IsRefused(candidate)) return nullptr;
    }
    for (const std::string& candidate : candidates) {
        const std::filesystem::path file = Resolve(candidate);
        if (file.empty()) continue;
        const auto bytes = ReadFile(file);
        if (!bytes) {
            log::Warn(Tag, "could not read asset path={}", candidate);
            return nullptr;
        }
        // The decoder sees a view of a local buffer, so it must copy whatever it keeps. An
        // unreadable or undecodable file ends the search; later extensions are not tried.
        std::shared_ptr<const void> decoded = decode(*bytes);
        if (!decoded) log::Warn(Tag, "could not decode asset path={}", candidate);
        return decoded;
    }
    return nullptr;
}

bool Assets::IsRefused(std::string_view path) const {
    // ".." is matched anywhere in the text, so a name such as "a..b" is refused as well. A leading
    // slash has to go because joining an absolute path to the root would discard the root.
    const bool isRefused = path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos ||
                           path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos;
    if (isRefused) log::Warn(Tag, "refused asset path={}", std::string(path.substr(0, path.find('\0'))));
    return isRefused;
}

// The file's real location when it is a regular file inside the root; empty otherwise.
std::filesystem::path Assets::Resolve(const std::string& candidate) {
    {
        const std::lock_guard lock(mutex);
        ++diskLookups;
    }
    std::error_code error;
    // Follows symlinks to the real file, which makes the containment test below meaningful. A
    // missing file is reported as an error here and gives an empty path without a warning.
    const std::filesystem::path file = std::filesystem::canonical(root / candidate, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return {};
    if (!IsInside(root, file)) {
        log::Warn(Tag, "refused asset path={}: leads outside the asset folder", candidate);
        return {};
    }
    return file;
}

}  // namespace engine
