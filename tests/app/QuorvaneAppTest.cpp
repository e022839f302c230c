/*
 * Runs the quorvane program as a child process and checks its exit code and output, once for
 * stopping on a signal and once for refusing a bad flag.
 */
#include "tests/support/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using testsupport::ChildProcess;

TEST(QuorvaneApp, HeadlessServerStartsAndStopsCleanlyOnSignals) {
    // Each signal gets a new process, since the one before has already exited.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ChildProcess server({.program = ChildProcess::BinPath("quorvane"),
                             .arguments = {"-batchmode", "-nographics", "--port", "0"}});
        ASSERT_TRUE(server.IsStarted());
        // Waiting for this line makes the signal reach a running server, not one still starting
        // up.
        ASSERT_TRUE(server.WaitForOutput("headless server started", 15s)) << server.ErrorOutput();
        server.Signal(signalNumber);
        const auto code = server.WaitForExit(2s);
        // Must be an ASSERT: the next line dereferences the optional.
        ASSERT_TRUE(code.has_value()) << "still running 2 s after the signal";
        EXPECT_EQ(*code, 0) << server.ErrorOutput();
    }
}

TEST(QuorvaneApp, BadFlagPrintsUsageAndExitsTwo) {
    ChildProcess app({.program = ChildProcess::BinPath("quorvane"), .arguments = {"--no-such-flag"}});
    const auto code = app.WaitForExit(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 2);
    EXPECT_NE(app.ErrorOutput().find("--batchmode"), std::string::npos) << "stderr: " << app.ErrorOutput() << "stdout: " << app.Output();
}
