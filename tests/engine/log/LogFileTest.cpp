/*
 * Writes to a log file in a temporary folder across two openings and checks its permissions and
 * content.
 */
#include "engine/log/Log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

TEST(LogFile, IsCreatedForTheOwnerOnlyAndAppendedTo) {
    // mkdtemp overwrites the X characters in place, so the path is built only afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "qv-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::string path = folder + "/server.log";
    // Under this mask a plainly created file could be readable by others, so 0600 must come from
    // the logger.
    mode_t previous = ::umask(022);
    ASSERT_TRUE(engine::log::SetOutputFile(path));
    engine::log::Info("test", "first run");
    ASSERT_TRUE(engine::log::SetOutputFile(path));
    engine::log::Info("test", "second run");
    ASSERT_TRUE(engine::log::SetOutputFile(""));
    ::umask(previous);

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("first run"), std::string::npos);
    EXPECT_NE(text.str().find("second run"), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
