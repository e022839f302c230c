/*
 * Runs the real backend program as child processes and checks that add-user, serve and ban work on
 * one database file. RunProcess waits for a short command and returns its exit code, while
 * ServeProcess keeps a server alive for its own lifetime and learns the address from the first
 * line it prints. The test goes in order: create the user, start the server, log in, then ban the
 * user from another process while the server is still running.
 */
#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Binary() {
    const char* folder = std::getenv("QUORVANE_BIN_DIR");
    // Without the variable the program is looked for in the current directory.
    return std::string(folder ? folder : ".") + "/quorvane-backend";
}

// The password goes into the child's environment after the fork, so the test's own environment
// stays as it was for the next call.
int RunProcess(std::vector<std::string> arguments, const char* password = nullptr) {
    pid_t child = fork();
    if (child == 0) {
        if (password) setenv("QUORVANE_PASSWORD", password, 1);
        // The pointers lead into `arguments`, which this function owns as a copy, and execv needs
        // the null entry at the end.
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
        // buffers copied from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, so it does not pass for a success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real serve command on port 0; reads the chosen port from its first line of output.
class ServeProcess {
public:
    explicit ServeProcess(const std::string& databasePath) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            execl(Binary().c_str(), Binary().c_str(), "serve", "--db", databasePath.c_str(), "--port", "0",
                  "--server-key", "cli-key", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent has to drop its copy of the write end. Otherwise fgets would not see the end
        // of the output if the child quit without printing a line, and would block for good.
        close(pipeEnds[1]);
        output = fdopen(pipeEnds[0], "r");
        char line[256] = {};
        if (output && std::fgets(line, sizeof line, output)) firstLine = line;
    }
    ~ServeProcess() {
        // The check also keeps -1 away from kill, which would signal all processes the user may
        // reach.
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Waiting here means the server is gone before the test's temporary folder, which was
            // declared earlier and is destroyed later.
            waitpid(pid, &exitStatus, 0);
        }
        if (output) std::fclose(output);
    }
    // A copy would stop the same process and close the same stream a second time.
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    std::string BaseUrl() const {
        const std::string prefix = "listening on ";
        if (firstLine.rfind(prefix, 0) != 0) return {};
        std::string address = firstLine.substr(prefix.size());
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
        return "http://" + address;
    }

    std::string firstLine;

private:
    pid_t pid = -1;
    FILE* output = nullptr;
    int exitStatus = 0;
};

TEST(BackendCli, AddUserServeAndBanWorkOnOneDatabase) {
    test::BackendFixture scratch;  // only for its temporary folder
    std::string database = (scratch.Folder() / "cli.sqlite").string();
    ASSERT_EQ(RunProcess({Binary(), "add-user", "Mia", "-", "--db", database}, "correct horse"), 0);
    // The name is taken by now, so the command must fail although the password differs.
    EXPECT_NE(RunProcess({Binary(), "add-user", "Mia", "-", "--db", database}, "other horse"), 0);
    EXPECT_NE(RunProcess({Binary(), "add-user", "Ona", "-", "--db", database}), 0);  // no QUORVANE_PASSWORD

    ServeProcess serve(database);
    ASSERT_FALSE(serve.BaseUrl().empty()) << serve.firstLine;
    EXPECT_NE(serve.firstLine.find("127.0.0.1:"), std::string::npos);
    engine::web::WebClient web;
    std::string login = R"({"username":"Mia","password":"correct horse"})";
    auto first = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                   .url = serve.BaseUrl() + "/auth/login",
                                   .headers = {},
                                   .body = login,
                                   .timeoutSeconds = 10});
    EXPECT_EQ(first->Status(), 200) << first->Error();

    // The ban is written by a second process while the server has the database in use; the same
    // login body that gave 200 must then give 403 without a restart.
    ASSERT_EQ(RunProcess({Binary(), "ban", "Mia", "--db", database}), 0);
    EXPECT_NE(RunProcess({Binary(), "ban", "Nobody", "--db", database}), 0);
    auto banned = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                    .url = serve.BaseUrl() + "/auth/login",
                                    .headers = {},
                                    .body = login,
                                    .timeoutSeconds = 10});
    EXPECT_EQ(banned->Status(), 403);
    EXPECT_NE(banned->Body().find("banned"), std::string::npos);
}

}  // namespace
