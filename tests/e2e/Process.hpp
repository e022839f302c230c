#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

/// A child process with its standard output on a pipe (standard error to a file or inherited).
class Process {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    Process(const std::string& program, const std::vector<std::string>& arguments, const Environment& environment = {},
            const std::string& stderrPath = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    [[nodiscard]] bool IsStarted() const { return pid > 0; }
    [[nodiscard]] pid_t Pid() const { return pid; }
    /// The next line of standard output, or none when the time is up or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    /// The whole lines of standard output that have arrived, without waiting. A child whose
    /// output nobody reads blocks once the pipe is full.
    std::vector<std::string> ReadAvailableLines();
    /// Sends SIGTERM and waits for the exit; the exit status, or -1.
    int Terminate();
    /// Waits for the process to end by itself (SIGTERM once the time is up); its exit status.
    int Wait(std::chrono::milliseconds timeout);
    /// True when the process exited (collects it).
    bool HasExited();

private:
    pid_t pid = -1;
    int output = -1;
    std::string buffered;
    bool isCollected = false;
    int exitStatus = -1;
};

/// The directory of the built binaries (QUORVANE_BIN_DIR).
std::string BinDir();
/// The source tree (for assets the programs are started with), as the test runner gives it.
std::string SourceDir();
/// A UDP port on the loopback that was free a moment ago.
int FreeUdpPort();
/// A fresh temporary folder, removed with the value.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    [[nodiscard]] const std::string& Path() const { return path; }

private:
    std::string path;
};

/// The whole file, or empty.
std::string ReadFile(const std::string& path);
/// Waits (polling the file) until it contains the text; false when the time is up.
bool WaitForFileText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout);

}  // namespace e2e
