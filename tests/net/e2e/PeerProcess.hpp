#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

/// A child process with its stdout and stderr read through pipes. The child dies with the test
/// process, and is killed when this object goes away.
class PeerProcess {
public:
    /// Starts the executable; IsRunning() tells whether that worked.
    PeerProcess(const std::string& executable, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    [[nodiscard]] bool IsRunning();
    /// Waits for the line "listening <port>" on stdout.
    [[nodiscard]] std::optional<std::uint16_t> WaitForPort(std::chrono::milliseconds limit);
    /// Reads what the child wrote to stderr so far without blocking.
    void DrainStderr();
    [[nodiscard]] bool StderrContains(std::string_view text) const;
    [[nodiscard]] const std::string& Stderr() const { return stderrText; }

private:
    int pid = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    std::string stdoutText;
    std::string stderrText;
};

}  // namespace testsupport
