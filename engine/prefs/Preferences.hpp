#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The device's int, float and string settings by key, kept in one JSON file. Each key holds
/// one type: a getter of another type returns its default (GetInt on a float key gives the
/// default), and a setter of another type replaces the value. Keys are plain text and never
/// name a file. Changes reach the disk only on Save(). Failures never throw: a missing file is
/// an empty set, an unreadable or corrupt one logs one warning and reads as empty, and a failed
/// save logs one warning and keeps the old file whole.
class Preferences {
public:
    /// Loads the file at once; it need not exist.
    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// $XDG_DATA_HOME/quorvane when that is an absolute path, else $HOME/.local/share/quorvane
    /// (relative to the working folder when HOME is unset).
    [[nodiscard]] static std::filesystem::path DefaultDataFolder();

    [[nodiscard]] int GetInt(std::string_view key, int defaultValue = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, int value);
    /// NaN and infinities have no JSON form: they are refused with a warning.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    [[nodiscard]] bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes every value: a temporary file in the same folder, flushed to disk, then renamed
    /// over the old one, so a crash leaves either the old or the new file. False on failure.
    bool Save();

    [[nodiscard]] const std::filesystem::path& File() const { return file; }

private:
    struct Values;

    void Load();

    std::filesystem::path file;
    std::unique_ptr<Values> values;
};

}  // namespace engine
