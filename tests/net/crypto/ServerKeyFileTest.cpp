/*
 * Exercises the key file on a real file system: a generated pair is written, read back and
 * compared, and damaged or mismatched files must fail with an exact reason. Each test that touches
 * the disk works in its own TempDir, which is removed when the test ends. The permission test
 * changes the mode of one valid file and watches the log, because a file readable by others still
 * loads.
 */
#include "net/crypto/ServerKeyFile.hpp"

#include "engine/log/Log.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

struct TempDir {
    // The process id and the test name keep tests apart when several run at once, so one test's
    // cleanup cannot remove another's files.
    fs::path path = fs::temp_directory_path() / ("qv-keys-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST(ServerKeyFile, WrittenFileLoadsBackWithOwnerOnlyMode) {
    TempDir dir;
    const auto path = dir.path / "server-keys.json";
    const auto keys = net::ServerKeyPair::Generate();
    ASSERT_TRUE(net::WriteServerKeyFile(path, keys, false));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits for the
    // comparison.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto loaded = net::LoadServerKeyFile(path);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->publicKey, keys.publicKey);
    EXPECT_EQ(loaded->privateKey, keys.privateKey);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "no temporary left";
}

TEST(ServerKeyFile, ExistingFileIsKeptUnlessOverwriting) {
    TempDir dir;
    const auto path = dir.path / "server-keys.json";
    const auto first = net::ServerKeyPair::Generate();
    const auto second = net::ServerKeyPair::Generate();
    ASSERT_TRUE(net::WriteServerKeyFile(path, first, false));
    const auto refused = net::WriteServerKeyFile(path, second, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "file exists");
    // Loading again after the refusal shows that the first pair is still intact on disk, which the
    // error text alone would not prove.
    EXPECT_EQ(net::LoadServerKeyFile(path)->publicKey, first.publicKey);
    ASSERT_TRUE(net::WriteServerKeyFile(path, second, true));
    EXPECT_EQ(net::LoadServerKeyFile(path)->publicKey, second.publicKey);
}

TEST(ServerKeyFile, BrokenFilesFailWithTheirReason) {
    TempDir dir;
    const auto other = net::ServerKeyPair::Generate();
    const auto keys = net::ServerKeyPair::Generate();
    ASSERT_TRUE(net::WriteServerKeyFile(dir.path / "good.json", keys, false));
    std::ifstream in(dir.path / "good.json");
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cuts the base64 text of the public key out of a written file. The 14 is the length of the
    // searched text, from the quote before publicKey to the quote that opens the value, so this
    // depends on the single space after the colon.
    const auto publicOf = [](const std::string& text) {
        const auto start = text.find("\"publicKey\": \"") + 14;
        return text.substr(start, text.find('"', start) - start);
    };
    const std::string goodPublic = publicOf(good);

    struct Case {
        std::string text;
        std::string reason;
    };
    // The rows follow the order in which a file can go wrong: no object, a missing or non-string
    // member, then bad key text. "AAAA" is valid base64 but decodes to three bytes, so it fails on
    // length, while "!!!" fails on its characters.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"publicKey": "AAAA"})", "publicKey or privateKey missing"},
        {R"({"publicKey": 5, "privateKey": "AAAA"})", "publicKey or privateKey missing"},
        {R"({"publicKey": "AAAA", "privateKey": "AAAA"})", "a key is not 32 bytes of base64"},
        {R"({"publicKey": "!!!", "privateKey": "???"})", "a key is not 32 bytes of base64"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        WriteText(dir.path / "bad.json", testCase.text);
        const auto loaded = net::LoadServerKeyFile(dir.path / "bad.json");
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), testCase.reason);
    }

    ASSERT_TRUE(net::WriteServerKeyFile(dir.path / "other.json", other, false));
    std::ifstream otherIn(dir.path / "other.json");
    std::string mixed((std::istreambuf_iterator<char>(otherIn)), std::istreambuf_iterator<char>());
    // Puts the first file's public key into the second file. Both texts encode 32 bytes and so
    // have equal length, which makes goodPublic.size() the right count to replace. Each key is
    // then well formed by itself and only the check that they belong together can fail.
    mixed.replace(mixed.find(publicOf(mixed)), goodPublic.size(), goodPublic);
    WriteText(dir.path / "mixed.json", mixed);
    EXPECT_EQ(net::LoadServerKeyFile(dir.path / "mixed.json").error(), "publicKey does not belong to privateKey");
    EXPECT_FALSE(net::LoadServerKeyFile(dir.path / "missing.json"));
}

TEST(ServerKeyFile, KeyFileOpenToOthersLoadsWithAWarning) {
    TempDir dir;
    const auto path = dir.path / "server-keys.json";
    const auto keys = net::ServerKeyPair::Generate();
    ASSERT_TRUE(net::WriteServerKeyFile(path, keys, false));
    const struct Case {
        fs::perms mode;
        bool isWarned;
    } cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, false},
        {fs::perms::owner_read, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, true},
        {fs::perms::owner_read | fs::perms::group_read, true},
        {fs::perms::owner_read | fs::perms::others_read, true}};
    // The owner can read the file in each case, so loading succeeds throughout. Modes 600 and 400
    // stay quiet; 644, 440 and 404 each give read access to group or others and must warn.
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<unsigned>(test.mode));
        fs::permissions(path, test.mode);
        // A new sink for each mode keeps a warning from an earlier round out of this round's
        // check.
        engine::log::CaptureSink sink;
        const auto loaded = net::LoadServerKeyFile(path);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(loaded->privateKey, keys.privateKey);
        EXPECT_EQ(sink.Contains(engine::log::Level::Warning, "is open to other users"), test.isWarned);
        for (const auto& line : sink.Lines()) EXPECT_EQ(line.text.find("privateKey"), std::string::npos);
    }
    // Owner read plus group read is octal 440, the text the warning must print.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    engine::log::CaptureSink sink;
    (void)net::LoadServerKeyFile(path);
    EXPECT_TRUE(sink.Contains("key file path=" + path.string() + " is open to other users (mode 440)"));
}

TEST(ServerKeyFile, FingerprintIsLowercaseHexOfTheSha256) {
    const std::array<std::byte, 32> zeros{};
    EXPECT_EQ(net::Fingerprint(zeros), "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
}

}  // namespace
