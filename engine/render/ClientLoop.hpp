#pragma once

#include <functional>
#include <string>

union SDL_Event;

namespace engine {

class Renderer;
class World;

struct ClientOptions {
    bool isOffscreen = false;
    /// Saved after the last frame when not empty.
    std::string screenshotPath{};
    /// Frames to run; 0 runs until the window closes or shouldStop says so.
    int frames = 0;
    int width = 1280;
    int height = 720;
    /// Every polled SDL event (input reads them here).
    std::function<void(const SDL_Event&)> onEvent{};
    /// Asked once a frame; true ends the loop (signals).
    std::function<bool()> shouldStop{};
};

/// Opens the World's renderer for the client (window, or offscreen); nullptr when that fails.
Renderer* OpenClientRenderer(World& world, const ClientOptions& options);

/// The client's frame loop: opens the renderer unless open, polls events, steps the World with the real
/// delta and presents, until the window closes, the frames are done or the World quits; then runs
/// the quit callbacks. Returns the process exit code.
int RunClient(World& world, const ClientOptions& options);

}  // namespace engine
