/*
 * Runs the key generator as a separate process and checks its exit status, its printed output and
 * the file it leaves behind. One test goes through a first run, a refused overwrite, a forced
 * overwrite and a missing argument, each step building on the file from the one before.
 */
#include "net/crypto/ServerKeyFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct KeygenRun {
    // Stays -1 if the process could not be started or did not exit normally, so it never passes
    // for success.
    int status = -1;
    std::string output;
};

KeygenRun Keygen(const std::string& arguments) {
    // Without the variable, the program is looked for in the working directory.
    const char* binDir = std::getenv("QUORVANE_BIN_DIR");
    // Error output is discarded, so the captured text holds only what is meant for a caller to
    // read.
    const std::string command = std::string(binDir ? binDir : ".") + "/quorvane-keygen " + arguments + " 2>/dev/null";
    KeygenRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) run.output += buffer;
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be extracted.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Keygen, WritesAKeyFileAndPrintsItsFingerprint) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("qv-keygen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "server-keys.json";

    const KeygenRun first = Keygen("--out " + file.string());
    ASSERT_EQ(first.status, 0);
    const auto keys = net::LoadServerKeyFile(file);
    ASSERT_TRUE(keys) << keys.error();
    // An exact comparison: the fingerprint and one newline, with nothing else on standard output.
    EXPECT_EQ(first.output, net::Fingerprint(keys->publicKey) + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask removes the file type bits. 0600 means that only the owner can read or write the
    // private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const KeygenRun again = Keygen("--out " + file.string());
    EXPECT_NE(again.status, 0);
    EXPECT_EQ(net::LoadServerKeyFile(file)->publicKey, keys->publicKey) << "kept without --force";

    const KeygenRun forced = Keygen("--force --out " + file.string());
    ASSERT_EQ(forced.status, 0);
    // A different public key shows that the file was replaced with a new pair and not just written
    // again.
    EXPECT_NE(net::LoadServerKeyFile(file)->publicKey, keys->publicKey);
    EXPECT_NE(Keygen("").status, 0) << "--out is required";
    fs::remove_all(dir);
}

}  // namespace
