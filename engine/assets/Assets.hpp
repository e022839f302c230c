#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

/// Read-only files under one root folder, loaded by relative path ("SFX/hit", "Items") and
/// cached for the life of the object, misses included: asking twice for a missing file touches
/// the disk once. A path that is absolute, holds "..", a backslash or a NUL, or that leads
/// (through symlinks) outside the root is refused with one warning and reads as missing.
/// Thread-safe; a loader may load other assets.
class Assets {
public:
    /// The root need not exist yet; every load from a missing root misses.
    explicit Assets(std::filesystem::path root);

    /// $QUORVANE_ASSETS when set, else <executable folder>/../../assets when that exists, else
    /// ./assets.
    [[nodiscard]] static std::filesystem::path DefaultRoot();

    /// The file's text, or null when missing or refused. The path is tried as given, then with
    /// each extension in order: LoadText("Items", {".json"}).
    [[nodiscard]] std::shared_ptr<const std::string> LoadText(std::string_view path,
                                                              std::initializer_list<std::string_view> extensions = {});
    [[nodiscard]] std::shared_ptr<const std::vector<std::byte>> LoadBytes(
        std::string_view path, std::initializer_list<std::string_view> extensions = {});

    /// A decoded asset of type T, cached by type and path. The loader turns the file's bytes into
    /// a std::shared_ptr<const T> (or null when they do not decode; that is cached as a miss).
    template <class T, class Loader>
    [[nodiscard]] std::shared_ptr<const T> Load(std::string_view path, Loader&& loader,
                                                std::initializer_list<std::string_view> extensions = {});

    /// How many times a file was looked for on disk (each candidate path counts once).
    [[nodiscard]] std::size_t DiskLookups() const;
    [[nodiscard]] const std::filesystem::path& Root() const { return root; }

private:
    using Decoder = std::function<std::shared_ptr<const void>(std::span<const std::byte>)>;
    using Key = std::pair<std::type_index, std::string>;

    std::shared_ptr<const void> LoadErased(std::type_index type, std::string_view path,
                                           std::initializer_list<std::string_view> extensions, const Decoder& decode);
    std::shared_ptr<const void> LoadUncached(std::string_view path, std::initializer_list<std::string_view> extensions,
                                             const Decoder& decode);
    [[nodiscard]] bool IsRefused(std::string_view path) const;
    [[nodiscard]] std::filesystem::path Resolve(const std::string& candidate);

    std::filesystem::path root;
    mutable std::mutex mutex;
    std::map<Key, std::shared_ptr<const void>> cache;
    std::size_t diskLookups = 0;
};

template <class T, class Loader>
std::shared_ptr<const T> Assets::Load(std::string_view path, Loader&& loader,
                                      std::initializer_list<std::string_view> extensions) {
    const Decoder decode = [&loader](std::span<const std::byte> bytes) -> std::shared_ptr<const void> {
        return std::shared_ptr<const T>(loader(bytes));
    };
    return std::static_pointer_cast<const T>(LoadErased(std::type_index(typeid(T)), path, extensions, decode));
}

}  // namespace engine
