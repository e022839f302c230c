/*
 * Holds settings in one in-memory JSON object that the constructor fills from disk and Save()
 * writes back whole. Getters look a key up through Values::Find and check the stored JSON type
 * before converting, while setters and deletes change only memory. Saving goes through
 * WriteAtomically, which builds a temporary file and renames it over the target. Loading keeps the
 * empty object unless the text parses to a JSON object.
 */
#include "engine/prefs/Preferences.hpp"

#include "engine/log/Log.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view Tag = "prefs";

using Json = nlohmann::json;

// Call it right after the failing call, since a later system call may overwrite errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// The whole buffer, retrying short writes.
bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // Drops what was accepted: if 10 of 25 bytes went out, the next pass sends the remaining
        // 15.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here is not worth a warning of its own.
void SyncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

bool WriteAtomically(const std::filesystem::path& file, std::string_view contents) {
    // A bare file name has no parent path, so the working folder stands in for it.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        log::Warn(Tag, "could not save preferences path={}: {}", file.string(), error.message());
        return false;
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp replaces the six X characters in place, so it needs a writable buffer, and the
    // rename below uses the resulting name.
    std::string temporary = (folder / (file.filename().string() + ".tmp-XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        log::Warn(Tag, "could not save preferences path={}: {}", file.string(), ErrnoText());
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the new name pointing at
    // incomplete contents.
    const bool isWritten = WriteAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // Saved now because the close below may change errno.
    const std::string writeError = isWritten ? std::string() : ErrnoText();
    const bool isClosed = ::close(descriptor) == 0;
    // Evaluation stops at the first failure, so the old file is replaced only after a complete
    // write and a successful close. When the write succeeded, errno comes from close or rename and
    // is read before unlink can change it.
    if (!isWritten || !isClosed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string reason = !writeError.empty() ? writeError : ErrnoText();
        ::unlink(temporary.c_str());
        log::Warn(Tag, "could not save preferences path={}: {}", file.string(), reason);
        return false;
    }
    SyncFolder(folder);
    return true;
}

}  // namespace

struct Preferences::Values {
    Json object = Json::object();

    // Returns null for an absent key. The pointer refers into the object, so it must not be kept
    // past a change to that entry.
    [[nodiscard]] const Json* Find(std::string_view key) const {
        const auto found = object.find(std::string(key));
        return found == object.end() ? nullptr : &*found;
    }
};

// Values must exist before Load() runs, as a successful load assigns into it.
Preferences::Preferences(std::filesystem::path file) : file(std::move(file)), values(std::make_unique<Values>()) {
    Load();
}

// Defined here, where Values is a complete type, because unique_ptr needs that to delete it.
Preferences::~Preferences() = default;

std::filesystem::path Preferences::DefaultDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && std::filesystem::path(dataHome).is_absolute()) return std::filesystem::path(dataHome) / "quorvane";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "quorvane";
    // No home at all (a bare service account): keep the data beside the working folder.
    return std::filesystem::path(".local") / "share" / "quorvane";
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const Json* value = values->Find(key);
    if (!value || !value->is_number_integer()) return defaultValue;
    // The parser stores non-negative integers as unsigned, while SetInt stores signed ones, so
    // both forms are handled. Checking the unsigned form separately keeps huge values from
    // wrapping: 3000000000 exceeds a 32-bit int and gives the default.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(number)
                                                                                      : defaultValue;
    }
    const auto number = value->get<std::int64_t>();
    const bool isInRange = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    return isInRange ? static_cast<int>(number) : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const Json* value = values->Find(key);
    // Integers are not accepted here. A whole float still survives a save, since 3.0 is written as
    // "3.0" and parsed back as a float.
    if (!value || !value->is_number_float()) return defaultValue;
    return static_cast<float>(value->get<double>());
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const Json* value = values->Find(key);
    if (!value || !value->is_string()) return std::string(defaultValue);
    return value->get<std::string>();
}

void Preferences::SetInt(std::string_view key, int value) {
    values->object[std::string(key)] = value;
}

void Preferences::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log::Warn(Tag, "refused a non-finite float preference key={}", key);
        return;
    }
    // A double holds the float exactly, and the reader casts it back to the same float.
    values->object[std::string(key)] = static_cast<double>(value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    values->object[std::string(key)] = std::string(value);
}

bool Preferences::HasKey(std::string_view key) const {
    return values->Find(key) != nullptr;
}

void Preferences::DeleteKey(std::string_view key) {
    values->object.erase(std::string(key));
}

void Preferences::DeleteAll() {
    values->object = Json::object();
}

bool Preferences::Save() {
    // Malformed UTF-8 in a key or value would make the writer throw; replace it instead.
    const std::string text = values->object.dump(2, ' ', false, Json::error_handler_t::replace);
    return WriteAtomically(file, text + "\n");
}

void Preferences::Load() {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    if (stream.is_open()) contents << stream.rdbuf();
    if (!stream.is_open() || stream.bad()) {
        log::Warn(Tag, "could not read preferences path={}, starting empty", file.string());
        return;
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw. An
    // empty file ends up there too.
    Json parsed = Json::parse(contents.str(), nullptr, false);
    // Valid JSON such as [1, 2] is refused as well, because the lookups and setters need an object
    // at the top level.
    if (parsed.is_discarded() || !parsed.is_object()) {
        log::Warn(Tag, "corrupt preferences path={}, starting empty", file.string());
        return;
    }
    values->object = std::move(parsed);
}

}  // namespace engine
