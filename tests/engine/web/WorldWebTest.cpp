/*
 * Checks that a coroutine awaiting a web request does not hold up the world's frames. Start
 * launches the coroutine, and the test steps the world until the coroutine stores a status or ten
 * seconds pass.
 */
#include "engine/web/WorldWeb.hpp"

#include "engine/core/World.hpp"
#include "tests/support/BackendFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Caller : engine::Component {
    std::string url;
    // Negative means no answer yet; a failed connection would store 0 and end the wait too.
    long status = -1;
    int framesWhileWaiting = 0;

    void Start() override { StartCoroutine(Call()); }
    engine::Task Call() {
        auto request = engine::web::WebClientOf(GetWorld()).Get(url);
        co_await engine::web::Await(request);
        status = request->Status();
    }
    void Update() override {
        if (status < 0) ++framesWhileWaiting;
    }
};

}  // namespace

TEST(WorldWeb, CoroutineAwaitsARequestWhileFramesGoOn) {
    test::BackendFixture backend;
    engine::World world;
    auto& caller = world.CreateObject("caller").Add<Caller>();
    // Set before the first Step, because the coroutine reads it when it builds the request.
    caller.url = backend.BaseUrl() + "/stats/me";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (caller.status < 0 && std::chrono::steady_clock::now() < deadline) {
        world.Step(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(caller.status, 401) << "no token: the backend refuses";
    EXPECT_GT(caller.framesWhileWaiting, 0) << "frames ran while the request was open";
}
