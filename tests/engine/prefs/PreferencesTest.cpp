/*
 * Checks that preferences keep their values and types through a save and a reload, and that bad
 * files, failed saves and refused values end in defaults and a single warning. Most tests set
 * values on one Preferences, save it, and read the file back through a second object, so the
 * result cannot come from memory. Failure tests put a CaptureSink in place just before the call
 * whose messages they count. The last test covers how the data folder is chosen from the
 * environment.
 */
#include "engine/prefs/Preferences.hpp"

#include "engine/log/Log.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using engine::Preferences;
namespace fs = std::filesystem;

// Gives each test a new folder of its own, so files left by one test cannot affect another, even
// when several run at once.
class PreferencesFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qv-prefs-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string itself, so the buffer must be
        // writable and the folder name may be read only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // This only names the file. Tests that need it to exist call WriteFile first.
        file = folder / "prefs.json";
    }
    void TearDown() override {
        std::error_code error;
        // Removing entries needs write permission on the folder, so it is granted first. The
        // error_code overloads report failure without throwing, which keeps cleanup from ending
        // the test run.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(folder, error);
    }

    void WriteFile(const std::string& contents) const {
        std::ofstream stream(file, std::ios::binary);
        stream << contents;
    }

    // Directory iteration has no fixed order, so comparing the result with a list is dependable
    // only for a single entry.
    [[nodiscard]] std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder;
    fs::path file;
};

TEST_F(PreferencesFile, ValuesSurviveSaveAndReload) {
    {
        Preferences prefs(file);
        prefs.SetInt("quorvane_face", 3);
        // 0.1 has no exact binary form. The exact comparison after the reload requires the file to
        // hold enough digits to give back the same float.
        prefs.SetFloat("volume", 0.1f);
        prefs.SetString("name", "Zoë \xF0\x9F\x98\x80");
        prefs.SetInt("negative", std::numeric_limits<int>::min());
        EXPECT_TRUE(prefs.Save());
    }
    const Preferences reloaded(file);
    EXPECT_EQ(reloaded.GetInt("quorvane_face"), 3);
    EXPECT_EQ(reloaded.GetFloat("volume"), 0.1f);  // exactly the same float
    EXPECT_EQ(reloaded.GetString("name"), "Zoë \xF0\x9F\x98\x80");
    EXPECT_EQ(reloaded.GetInt("negative"), std::numeric_limits<int>::min());
}

TEST_F(PreferencesFile, MissingKeysAndOtherTypesGiveTheDefault) {
    Preferences prefs(file);
    prefs.SetFloat("ratio", 2.0f);
    prefs.SetInt("count", 4);
    // Text that looks like a number is still text: GetInt must return its default and not 5.
    prefs.SetString("text", "5");
    EXPECT_EQ(prefs.GetInt("absent", 7), 7);
    EXPECT_EQ(prefs.GetInt("ratio", -1), -1);
    EXPECT_EQ(prefs.GetFloat("count", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetInt("text", -1), -1);
    EXPECT_EQ(prefs.GetString("count", "none"), "none");
    ASSERT_TRUE(prefs.Save());
    // The type is kept in the file too: a whole float still reads as a float.
    const Preferences reloaded(file);
    EXPECT_EQ(reloaded.GetFloat("ratio"), 2.0f);
    EXPECT_EQ(reloaded.GetInt("ratio", -1), -1);
}

TEST_F(PreferencesFile, SettingAnotherTypeReplacesTheValue) {
    Preferences prefs(file);
    prefs.SetInt("key", 1);
    prefs.SetString("key", "one");
    EXPECT_EQ(prefs.GetInt("key", -1), -1);
    EXPECT_EQ(prefs.GetString("key"), "one");
}

TEST_F(PreferencesFile, DeleteKeyAndDeleteAll) {
    Preferences prefs(file);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    EXPECT_TRUE(prefs.HasKey("a"));
    prefs.DeleteKey("a");
    // Deleting a key that does not exist must do nothing; b is still there afterwards.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_TRUE(prefs.HasKey("b"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(Preferences(file).HasKey("b"));
}

TEST_F(PreferencesFile, KeysAreTextNeverPaths) {
    Preferences prefs(file);
    prefs.SetInt("../../escape", 1);
    prefs.SetString("/etc/passwd", "x");
    // The byte FF never occurs in valid UTF-8. Such a key must not make the save fail; what it
    // reads back as is not checked.
    prefs.SetInt("bad \xFF utf8", 2);
    ASSERT_TRUE(prefs.Save());
    // Keys with path separators must not create files of their own, so the folder still holds one
    // entry.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prefs.json"});
    const Preferences reloaded(file);
    EXPECT_EQ(reloaded.GetInt("../../escape"), 1);
    EXPECT_EQ(reloaded.GetString("/etc/passwd"), "x");
}

TEST_F(PreferencesFile, CorruptFileGivesEmptyPreferencesAndOneWarning) {
    // The first and third texts are not valid JSON. The other two are, but their root is an array
    // or a string, and only an object counts as preferences.
    for (const std::string contents : {"{not json", "[1, 2]", "", "\"text\""}) {
        SCOPED_TRACE(contents);
        WriteFile(contents);
        // Created before the Preferences because loading happens in the constructor, and anew in
        // each round so that the count starts from zero.
        engine::log::CaptureSink sink;
        const Preferences prefs(file);
        EXPECT_FALSE(prefs.HasKey("anything"));
        EXPECT_EQ(sink.Count("corrupt preferences"), 1);
        EXPECT_TRUE(sink.Contains(file.string()));
    }
}

TEST_F(PreferencesFile, MissingFileIsEmptyWithoutWarning) {
    engine::log::CaptureSink sink;
    const Preferences prefs(file);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_TRUE(sink.Lines().empty());
}

TEST_F(PreferencesFile, SaveLeavesNoTemporaryFiles) {
    Preferences prefs(file);
    for (int round = 0; round < 3; ++round) {
        prefs.SetInt("round", round);
        ASSERT_TRUE(prefs.Save());
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PreferencesFile, SaveCreatesTheDataFolder) {
    // Neither of the two folder levels exists yet, so Save has to create both.
    Preferences prefs(folder / "new" / "deeper" / "prefs.json");
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(folder / "new" / "deeper" / "prefs.json").GetInt("a"), 1);
}

TEST_F(PreferencesFile, FailedRenameWarnsAndLeavesNoTemporaryFile) {
    // A folder where the file should be makes the final rename fail after the temporary file
    // was written.
    fs::create_directories(file / "occupied");
    Preferences prefs(file);
    prefs.SetInt("a", 1);
    engine::log::CaptureSink sink;
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(sink.Count("could not save preferences"), 1);
    // The one entry is the folder made above, so the temporary file is gone, and the next check
    // shows that its content was left alone.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prefs.json"});
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
}

TEST_F(PreferencesFile, UnwritableFolderWarnsOnce) {
    WriteFile("{}");
    // Nothing can be created below a regular file, so the save fails whatever rights the user has,
    // which permission bits alone would not ensure for root.
    Preferences prefs(file / "prefs.json");  // its folder is a regular file
    prefs.SetInt("a", 1);
    engine::log::CaptureSink sink;
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(sink.Count("could not save preferences"), 1);
}

TEST_F(PreferencesFile, NonFiniteFloatIsRefused) {
    Preferences prefs(file);
    engine::log::CaptureSink sink;
    // JSON has no way to write NaN, so the value is refused when it is set and the key never
    // appears.
    prefs.SetFloat("bad", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(prefs.HasKey("bad"));
    EXPECT_EQ(sink.Count("non-finite"), 1);
}

TEST_F(PreferencesFile, OutOfRangeStoredIntegerGivesTheDefault) {
    // A 32-bit int ends at 2147483647, so the first two values do not fit. They must give the
    // default and be neither clamped nor wrapped round.
    WriteFile(R"({"big": 99999999999, "small": -99999999999, "fine": 12})");
    const Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("big", -1), -1);
    EXPECT_EQ(prefs.GetInt("small", -1), -1);
    EXPECT_EQ(prefs.GetInt("fine", -1), 12);
}

using testsupport::ScopedEnvironment;

TEST(Preferences, DefaultDataFolderFollowsXdgThenHome) {
    // Stays in force to the end of the test, while the blocks below limit each data folder setting
    // to its own case.
    const ScopedEnvironment home("HOME", "/home/player");
    {
        const ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/here");
        EXPECT_EQ(Preferences::DefaultDataFolder(), fs::path("/data/here/quorvane"));
    }
    {
        // A relative path is ignored, as the XDG rules require, and the folder under HOME is used.
        const ScopedEnvironment dataHome("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(Preferences::DefaultDataFolder(), fs::path("/home/player/.local/share/quorvane"));
    }
    const ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(Preferences::DefaultDataFolder(), fs::path("/home/player/.local/share/quorvane"));
}

}  // namespace
