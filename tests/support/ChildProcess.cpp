/*
 * Starts a program with fork and execv and collects what it prints. A reader thread moves both
 * pipes into two strings under the mutex, while the test's thread polls those strings or the exit
 * status until a deadline. The exit status is reaped once and kept in exitCode, which also stops
 * later signals from going to a pid that is no longer ours.
 */
#include "tests/support/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {
namespace {

// The pointers borrow the strings' buffers, so values must stay alive and unchanged while they are
// used. execv needs the null at the end.
std::vector<char*> Pointers(std::vector<std::string>& values) {
    std::vector<char*> pointers;
    for (std::string& value : values) pointers.push_back(value.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
    int outputFds[2];
    int errorFds[2];
    if (pipe(outputFds) != 0 || pipe(errorFds) != 0) return;
    std::vector<std::string> argv{options.program};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    pid = fork();
    if (pid == 0) {
        dup2(outputFds[1], STDOUT_FILENO);
        dup2(errorFds[1], STDERR_FILENO);
        close(outputFds[0]);
        close(errorFds[0]);
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> pointers = Pointers(argv);
        execv(options.program.c_str(), pointers.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test process; the test sees exit code 127.
        _exit(127);
    }
    // While the parent held a write end, the reader would never see the end of the stream.
    close(outputFds[1]);
    close(errorFds[1]);
    outputPipe = outputFds[0];
    errorPipe = errorFds[0];
    reader = std::thread([this] { ReadPipes(); });
}

ChildProcess::~ChildProcess() {
    if (pid > 0 && !exitCode) {
        kill(pid, SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
    {
        std::lock_guard lock(mutex);
        isReading = false;
    }
    // The reader checks isReading at least every 50 ms when the pipes are quiet. It must be joined
    // before the descriptors it polls are closed.
    if (reader.joinable()) reader.join();
    if (outputPipe >= 0) close(outputPipe);
    if (errorPipe >= 0) close(errorPipe);
}

void ChildProcess::ReadPipes() {
    pollfd fds[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (!isReading) return;
        }
        if (poll(fds, 2, 50) <= 0) continue;
        bool isOpen = false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0) continue;
            // A quiet pipe still counts as open. POLLHUP is let through to read, which returns any
            // remaining bytes first and then 0.
            if (!(fds[i].revents & (POLLIN | POLLHUP))) {
                isOpen = true;
                continue;
            }
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count <= 0) {
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                continue;
            }
            isOpen = true;
            std::lock_guard lock(mutex);
            (i == 0 ? output : errorOutput).append(buffer, static_cast<std::size_t>(count));
        }
        if (!isOpen) {
            std::lock_guard lock(mutex);
            isDrained = true;
            return;
        }
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex);
            if (output.find(text) != std::string::npos || errorOutput.find(text) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ChildProcess::Output() const {
    std::lock_guard lock(mutex);
    return output;
}

std::string ChildProcess::ErrorOutput() const {
    std::lock_guard lock(mutex);
    return errorOutput;
}

void ChildProcess::Signal(int signalNumber) {
    if (pid > 0 && !exitCode) kill(pid, signalNumber);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (pid <= 0) return exitCode;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (!exitCode && waitpid(pid, &status, WNOHANG) == pid) {
            // A program killed by SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (exitCode) {
            // Output written just before the exit is still in the pipes: wait until it is read.
            std::lock_guard lock(mutex);
            if (isDrained) return exitCode;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // At the deadline a known exit code is returned even if the pipes are not drained yet.
    return exitCode;
}

std::string ChildProcess::BinPath(const std::string& name) {
    const char* folder = std::getenv("QUORVANE_BIN_DIR");
    return std::string(folder ? folder : "build/bin") + "/" + name;
}

}  // namespace testsupport
