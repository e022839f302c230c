/*
 * Runs programs as child processes for the end-to-end tests, with small helpers for directories,
 * ports and files beside it. The child's standard output comes through a pipe into one buffer,
 * from which both line readers cut whole lines, so a line taken by one is gone for the other. Wait
 * and Terminate go through HasExited, which collects the exit status and keeps it for later calls.
 * A child still uncollected at destruction is terminated there.
 */
#include "tests/e2e/Process.hpp"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

// A failed pipe or fork leaves pid not above 0, so IsStarted is false. A program that cannot be
// executed still counts as started, because the fork worked; it shows as exit status 127.
Process::Process(const std::string& program, const std::vector<std::string>& arguments, const Environment& environment,
                 const std::string& stderrPath) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (!stderrPath.empty()) {
            // Appending keeps what an earlier process wrote to the same file. If the file cannot
            // be opened, standard error stays inherited.
            const int error = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (error >= 0) ::dup2(error, STDERR_FILENO);
        }
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent's write end is closed by now; while it stayed open, read could never report the
    // end of the output.
    output = pipeEnds[0];
}

Process::~Process() {
    if (pid > 0 && !isCollected) Terminate();
    if (output >= 0) ::close(output);
}

std::optional<std::string> Process::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is searched before the clock is checked, so a line that is already here is
        // returned even with a timeout of zero.
        const auto newline = buffered.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered.substr(0, newline);
            buffered.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || output < 0) return std::nullopt;
        pollfd ready{output, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t count = ::read(output, chunk, sizeof(chunk));
        if (count <= 0) return std::nullopt;
        buffered.append(chunk, static_cast<std::size_t>(count));
    }
}

std::vector<std::string> Process::ReadAvailableLines() {
    pollfd ready{output, POLLIN, 0};
    while (output >= 0 && ::poll(&ready, 1, 0) > 0) {
        char chunk[4096];
        const ssize_t count = ::read(output, chunk, sizeof(chunk));
        if (count <= 0) break;
        buffered.append(chunk, static_cast<std::size_t>(count));
    }
    std::vector<std::string> lines;
    // An unfinished line stays for the next call: "a\nb\nc" gives "a" and "b" and keeps "c".
    for (auto newline = buffered.find('\n'); newline != std::string::npos; newline = buffered.find('\n')) {
        lines.push_back(buffered.substr(0, newline));
        buffered.erase(0, newline + 1);
    }
    return lines;
}

bool Process::HasExited() {
    if (isCollected) return true;
    if (pid <= 0) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it has returned the pid, the
    // child must not be waited for again, hence isCollected. A child ended by a signal has no exit
    // code and gives -1.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        isCollected = true;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return isCollected;
}

int Process::Terminate() {
    if (pid <= 0 || HasExited()) return exitStatus;
    ::kill(pid, SIGTERM);
    // 500 rounds of 10 ms give the child about five seconds to end by itself before SIGKILL, after
    // which the status stays -1.
    for (int i = 0; i < 500 && !HasExited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!HasExited()) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        isCollected = true;
    }
    return exitStatus;
}

int Process::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!HasExited() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // For a child that has ended, this just returns the stored status.
    return Terminate();
}

std::string BinDir() {
    const char* dir = std::getenv("QUORVANE_BIN_DIR");
    return dir ? dir : "build/bin";
}

std::string SourceDir() {
    const char* dir = std::getenv("QUORVANE_SOURCE_DIR");
    return dir ? dir : ".";
}

int FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The port was left at 0, so bind let the system choose one, and getsockname reads it back.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-e2e-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place. On failure path stays empty and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool WaitForFileText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look finds text written during the final sleep, and makes a zero timeout still
    // check once.
    return ReadFile(path).find(text) != std::string::npos;
}

}  // namespace e2e
