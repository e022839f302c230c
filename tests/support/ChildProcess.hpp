#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

/// A program started by a test, with its standard output and error read into memory. Killed when
/// it goes out of scope.
class ChildProcess {
public:
    struct Options {
        std::string program = {};
        std::vector<std::string> arguments = {};
        /// Extra environment variables ("NAME", "value"), on top of the test's own.
        std::vector<std::pair<std::string, std::string>> environment = {};
    };

    explicit ChildProcess(Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool IsStarted() const { return pid > 0; }
    /// Waits until standard output or error holds the text; false at the deadline.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    [[nodiscard]] std::string Output() const;
    [[nodiscard]] std::string ErrorOutput() const;
    void Signal(int signalNumber);
    /// The exit code (128 + signal when killed by one), or nothing at the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

    /// The path of an executable in the build's bin folder.
    [[nodiscard]] static std::string BinPath(const std::string& name);

private:
    void ReadPipes();

    int pid = -1;
    int outputPipe = -1;
    int errorPipe = -1;
    std::optional<int> exitCode;
    mutable std::mutex mutex;
    std::string output;
    std::string errorOutput;
    std::thread reader;
    bool isReading = true;
    bool isDrained = false;
};

}  // namespace testsupport
