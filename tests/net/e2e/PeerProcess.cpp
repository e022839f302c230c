/*
 * Runs a program as a child process and collects its output through two pipes. The constructor
 * forks and leaves the parent with non-blocking read ends, so the later reads take what is there
 * and return. Output gathers in two strings that are never trimmed, which lets a search find text
 * from any earlier read. IsRunning also reaps a child that has ended, and the destructor kills one
 * that has not.
 */
#include "tests/net/e2e/PeerProcess.hpp"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Runs in the forked child: only calls that are safe between fork and exec.
[[noreturn]] void ExecChild(int stdoutWrite, int stderrWrite, std::vector<char*>& argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(stdoutWrite, STDOUT_FILENO);
    ::dup2(stderrWrite, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Reads until nothing is left. The loop ends on end of file or on the error a non-blocking
// descriptor gives when empty; a blocking one would hang here.
void AppendAvailable(int fd, std::string& text) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count <= 0) return;
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

}  // namespace

PeerProcess::PeerProcess(const std::string& executable, const std::vector<std::string>& arguments) {
    int stdoutPipe[2] = {-1, -1};
    int stderrPipe[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the new program. The copies made by dup2
    // do not inherit the flag, so stdout and stderr stay open.
    if (::pipe2(stdoutPipe, O_CLOEXEC) != 0 || ::pipe2(stderrPipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into words, which must stay unchanged from here on. All of this is built
    // before the fork, because allocating memory in the child is not safe.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid = ::fork();
    if (pid == 0) ExecChild(stdoutPipe[1], stderrPipe[1], argv);
    ::close(stdoutPipe[1]);
    ::close(stderrPipe[1]);
    stdoutFd = stdoutPipe[0];
    stderrFd = stderrPipe[0];
    ::fcntl(stdoutFd, F_SETFL, O_NONBLOCK);
    ::fcntl(stderrFd, F_SETFL, O_NONBLOCK);
}

PeerProcess::~PeerProcess() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (stdoutFd >= 0) ::close(stdoutFd);
    if (stderrFd >= 0) ::close(stderrFd);
}

bool PeerProcess::IsRunning() {
    if (pid <= 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) return true;
    // waitpid has collected the child, so its number may be reused. Forgetting it keeps the
    // destructor from signalling an unrelated process.
    pid = -1;
    return false;
}

std::optional<std::uint16_t> PeerProcess::WaitForPort(std::chrono::milliseconds limit) {
    constexpr std::string_view Prefix = "listening ";
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && IsRunning()) {
        pollfd ready{.fd = stdoutFd, .events = POLLIN, .revents = 0};
        ::poll(&ready, 1, 20);
        AppendAvailable(stdoutFd, stdoutText);
        DrainStderr();
        const std::size_t start = stdoutText.find(Prefix);
        const std::size_t end = stdoutText.find('\n', start);
        // Both ends must be present, since a read may stop in the middle of the line. For
        // "listening 40123\n" the start is 0, the prefix is 10 long and the newline is at 15,
        // which leaves "40123".
        if (start != std::string::npos && end != std::string::npos) {
            const int port = std::atoi(stdoutText.substr(start + Prefix.size(), end - start - Prefix.size()).c_str());
            if (port > 0 && port <= 65535) return static_cast<std::uint16_t>(port);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void PeerProcess::DrainStderr() {
    if (stderrFd >= 0) AppendAvailable(stderrFd, stderrText);
}

bool PeerProcess::StderrContains(std::string_view text) const { return stderrText.find(text) != std::string::npos; }

}  // namespace testsupport
