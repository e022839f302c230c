#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using test::BackendClient;
using test::BackendFixture;

// The permission bits the file was created with, or -1 when it is missing.
int PermissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 0777);
}

TEST(BackendFiles, DatabaseAndItsJournalFilesAreForTheOwnerOnly) {
    mode_t previous = ::umask(022);  // the usual mask, which leaves new files readable by all
    {
        BackendFixture backend;
        backend.CreateUser("Mia", "correct horse");
        ASSERT_TRUE(BackendClient(backend).Login("Mia", "correct horse"));
        std::filesystem::path database = backend.DatabasePath();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(PermissionsOf(database.string() + suffix), 0600);
        }
    }
    ::umask(previous);
}

}  // namespace
