/*
 * Checks how asset paths become file contents under one root folder: which names match, what is
 * kept in memory and what is refused. Each fixture test gets a fresh folder tree on the real disk,
 * builds its own Assets over it and looks at results, log lines or the count of disk lookups. That
 * count tells a cached answer from a fresh read, and a path refused early from one that reached
 * the disk. Typed loads add a decoder from the caller, whose results and failures are cached as
 * well.
 */
#include "engine/assets/Assets.hpp"

#include "engine/log/Log.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <stdlib.h>

namespace {

using engine::Assets;
namespace fs = std::filesystem;

// A temporary folder holding an asset root and, beside it, a file that must stay unreachable.
class AssetFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and base is taken
        // from that buffer only after the call.
        std::string pattern = (fs::temp_directory_path() / "qv-assets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        root = base / "assets";
        fs::create_directories(root / "SFX");
        Write(root / "Items.json", R"({"items": []})");
        Write(root / "SFX" / "hit.wav", "RIFF");
        Write(root / "Notes", "plain");
        Write(base / "secret.txt", "outside");
    }
    void TearDown() override {
        std::error_code error;
        // The error_code form does not throw on a file system error, so a failed clean-up does not
        // end the test with an exception.
        fs::remove_all(base, error);
    }

    static void Write(const fs::path& file, const std::string& contents) {
        std::ofstream stream(file, std::ios::binary);
        // The stream closes on return, so the contents can be read by the next call. An existing
        // file is replaced.
        stream << contents;
    }

    fs::path base;
    fs::path root;
};

TEST_F(AssetFolder, LoadsTextByPathWithOrWithoutExtensions) {
    Assets assets(root);
    const auto items = assets.LoadText("Items", {".json"});
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(*items, R"({"items": []})");
    ASSERT_NE(assets.LoadText("Notes", {".json"}), nullptr);  // as given comes first
    // The path is tried as given, then with each extension in order: SFX/hit and SFX/hit.ogg do
    // not exist, SFX/hit.wav does.
    ASSERT_NE(assets.LoadText("SFX/hit", {".ogg", ".wav"}), nullptr);
    EXPECT_EQ(assets.LoadText("Items"), nullptr);  // no extension given, no match
    const auto bytes = assets.LoadBytes("SFX/hit.wav");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->size(), 4U);
    EXPECT_EQ((*bytes)[0], std::byte{'R'});
}

TEST_F(AssetFolder, HitsAreCachedAndShared) {
    Assets assets(root);
    const auto first = assets.LoadText("Items", {".json"});
    const std::size_t lookups = assets.DiskLookups();
    Write(root / "Items.json", "changed");
    const auto second = assets.LoadText("Items", {".json"});
    // Equal pointers mean that both callers share one object. A file changed on disk after its
    // first load is not noticed.
    EXPECT_EQ(first, second);
    EXPECT_EQ(*second, R"({"items": []})");
    EXPECT_EQ(assets.DiskLookups(), lookups);
}

TEST_F(AssetFolder, MissesAreCachedToo) {
    Assets assets(root);
    EXPECT_EQ(assets.LoadText("SFX/none", {".wav", ".ogg"}), nullptr);
    const std::size_t lookups = assets.DiskLookups();
    EXPECT_EQ(lookups, 3U);  // as given, .wav, .ogg
    // The file appears after the miss was stored, so finding it now would mean that misses are
    // looked up again.
    Write(root / "SFX" / "none.wav", "late");
    EXPECT_EQ(assets.LoadText("SFX/none", {".wav", ".ogg"}), nullptr);
    EXPECT_EQ(assets.DiskLookups(), lookups);
}

TEST_F(AssetFolder, PathsThatLeaveTheRootAreRefused) {
    Assets assets(root);
    const std::string outside = (base / "secret.txt").string();
    // Steps to a parent, an absolute path and a backslash are refused. The explicit length 13
    // keeps the NUL and the x behind it in the string; without it the text would end at the NUL.
    // The last name stays inside the root but is refused too: two dots at the start of a part are
    // enough.
    const std::string cases[] = {"../secret.txt",  "SFX/../../secret.txt", outside,         "SFX\\hit.wav",
                                 std::string("SFX/hit.wav\0x", 13), "..",  "",  "SFX/..hidden"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        // A new sink for each path keeps the warning of an earlier path from counting for this
        // one.
        engine::log::CaptureSink sink;
        EXPECT_EQ(assets.LoadText(path), nullptr);
        EXPECT_EQ(assets.LoadBytes(path), nullptr);
        EXPECT_TRUE(sink.Contains(engine::log::Level::Warning, "refused asset path="));
    }
    EXPECT_EQ(assets.DiskLookups(), 0U);
}

TEST_F(AssetFolder, ExtensionsCannotSmuggleATraversal) {
    Assets assets(root);
    engine::log::CaptureSink sink;
    // Path and extension join to SFX/../../secret.txt, which climbs out of SFX and the root to the
    // file beside it. The check therefore has to cover the joined name, not just the path.
    EXPECT_EQ(assets.LoadText("SFX", {"/../../secret.txt"}), nullptr);
    EXPECT_TRUE(sink.Contains("refused asset path="));
}

TEST_F(AssetFolder, SymlinksOutOfTheRootAreRefused) {
    fs::create_symlink(base / "secret.txt", root / "Linked.txt");
    fs::create_directory_symlink(base, root / "Up");
    // A link whose target stays under the root is followed: what counts is where a link ends, not
    // that it is one.
    fs::create_symlink(root / "Notes", root / "Inside");
    Assets assets(root);
    engine::log::CaptureSink sink;
    EXPECT_EQ(assets.LoadText("Linked.txt"), nullptr);
    EXPECT_EQ(assets.LoadText("Up/secret.txt"), nullptr);
    EXPECT_EQ(sink.Count("leads outside the asset folder"), 2);
    const auto inside = assets.LoadText("Inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(*inside, "plain");
}

TEST_F(AssetFolder, RootReachedThroughASymlinkStillWorks) {
    fs::create_directory_symlink(root, base / "alias");
    // Files resolve to the real folder and not to alias, so a containment check on resolved paths
    // needs the resolved root as well.
    Assets assets(base / "alias");
    EXPECT_NE(assets.LoadText("Notes"), nullptr);
}

TEST_F(AssetFolder, FoldersAreNotFiles) {
    Assets assets(root);
    EXPECT_EQ(assets.LoadBytes("SFX"), nullptr);
}

struct WordCount {
    std::size_t words = 0;
};

std::shared_ptr<const WordCount> CountWords(std::span<const std::byte> bytes) {
    // An empty file gives null, which Load treats as a failed decode. Otherwise the result is the
    // number of spaces plus one, so "one two three" gives 3.
    if (bytes.empty()) return nullptr;
    auto count = std::make_shared<WordCount>();
    count->words = 1;
    for (const std::byte value : bytes) {
        if (value == std::byte{' '}) ++count->words;
    }
    return count;
}

TEST_F(AssetFolder, TypedLoadsAreCachedPerTypeAndDecodeFailuresAreMisses) {
    Write(root / "Words.txt", "one two three");
    Write(root / "Empty.txt", "");
    Assets assets(root);
    int decodes = 0;
    const auto loader = [&decodes](std::span<const std::byte> bytes) {
        ++decodes;
        return CountWords(bytes);
    };
    const auto words = assets.Load<WordCount>("Words", loader, {".txt"});
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->words, 3U);
    EXPECT_EQ(assets.Load<WordCount>("Words", loader, {".txt"}), words);
    EXPECT_EQ(decodes, 1);
    // The same path as text is a separate entry of another type.
    EXPECT_EQ(*assets.LoadText("Words", {".txt"}), "one two three");

    engine::log::CaptureSink sink;
    EXPECT_EQ(assets.Load<WordCount>("Empty.txt", loader), nullptr);
    EXPECT_EQ(assets.Load<WordCount>("Empty.txt", loader), nullptr);
    // One decode for Words and one for Empty: the failure is cached, so neither the decoder nor
    // the warning runs a second time.
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(sink.Count("could not decode asset path=Empty.txt"), 1);
}

TEST_F(AssetFolder, LoaderMayLoadOtherAssets) {
    Assets assets(root);
    const auto outer = assets.Load<std::string>("Notes", [&assets](std::span<const std::byte> bytes) {
        // This runs while the outer Load is still decoding, so Load must cope with its cache being
        // used and extended at this point.
        const auto inner = assets.LoadText("Items", {".json"});
        // The bytes carry no terminating zero, so the string is made from pointer and length.
        return std::make_shared<const std::string>(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()) +
                                                   (inner ? *inner : ""));
    });
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(*outer, std::string("plain") + R"({"items": []})");
}

using testsupport::ScopedEnvironment;

TEST(Assets, DefaultRootPrefersTheEnvironment) {
    {
        // The block ends this override before the next one removes the variable for the rest of
        // the test.
        const ScopedEnvironment configured("QUORVANE_ASSETS", "/opt/quorvane/assets");
        EXPECT_EQ(Assets::DefaultRoot(), fs::path("/opt/quorvane/assets"));
    }
    const ScopedEnvironment configured("QUORVANE_ASSETS", nullptr);
    // Without it: the assets folder two levels above the executable when there is one (a build
    // inside the repository), else the relative "assets".
    const fs::path fallback = Assets::DefaultRoot();
    EXPECT_EQ(fallback.filename(), "assets");
    EXPECT_TRUE(fallback == fs::path("assets") || fs::is_directory(fallback)) << fallback;
}

}  // namespace
