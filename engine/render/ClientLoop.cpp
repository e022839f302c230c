/*
 * Runs the client's frames over a World: input first, then the step, then the picture, then the
 * wait for the next frame. RunClient takes the World's Renderer or opens one, and hands polled SDL
 * events to the input service before it steps, so a step sees what arrived since the last one.
 * Times come from one steady clock: the moment read after polling is the base of both the next
 * delta and the frame rate wait.
 */
#include "engine/render/ClientLoop.hpp"

#include "engine/core/ApplicationPause.hpp"
#include "engine/core/DeviceSettings.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace engine {

namespace {

/// Hands every pending event to the World's input and to the caller, and a move to or from the
/// background to the World's components; true when the window was closed.
bool PollEvents(World& world, const ClientOptions& options, input::Input& input, SDL_Window* window) {
    bool isClosed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) isClosed = true;
        if (event.type == SDL_APP_DIDENTERBACKGROUND) SendApplicationPause(world, true);
        if (event.type == SDL_APP_DIDENTERFOREGROUND) SendApplicationPause(world, false);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window) {
            input.RefreshDisplay(window);
        }
        input.HandleSdlEvent(event);
        if (options.onEvent) options.onEvent(event);
    }
    return isClosed;
}

/// Waits out the rest of the frame when the game asked for a frame rate.
void PaceFrame(const World& world, std::chrono::steady_clock::time_point frameStart) {
    const auto* device = world.FindService<DeviceSettings>();
    if (!device || device->targetFrameRate <= 0) return;
    const auto length = std::chrono::duration<double>(1.0 / device->targetFrameRate);
    // At a target of 50 a frame lasts 20 ms from frameStart, so 12 ms of work leaves 8 ms to
    // sleep; a frame that ran longer goes on at once.
    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(length));
}

}  // namespace

Renderer* OpenClientRenderer(World& world, const ClientOptions& options) {
    if (world.app.IsHeadless()) {
        log::Error("app", "the client needs graphics; this world is headless");
        return nullptr;
    }
    RendererOptions rendererOptions;
    rendererOptions.width = options.width;
    rendererOptions.height = options.height;
    rendererOptions.isOffscreen = options.isOffscreen;
    // Offscreen frames reach no display, so they do not wait for one.
    rendererOptions.isVsync = !options.isOffscreen;
    return Renderer::Open(world, rendererOptions);
}

int RunClient(World& world, const ClientOptions& options) {
    Renderer* renderer = world.FindService<Renderer>();
    if (!renderer) renderer = OpenClientRenderer(world, options);
    // Events are started only once there is a renderer, so this early return has no subsystem to
    // shut down.
    if (!renderer || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        log::Error("app", "cannot start the client renderer");
        return 1;
    }
    input::Input& input = world.Service<input::Input>();
    if (renderer->Window()) input.RefreshDisplay(renderer->Window());
    using Clock = std::chrono::steady_clock;
    auto previous = Clock::now();
    double frameSeconds = 0.0;
    int exitCode = 0;
    for (int frame = 0; options.frames <= 0 || frame < options.frames; ++frame) {
        // Input gets the length of the previous frame, 0 on the first, because this one is
        // measured only after polling.
        input.BeginFrame(static_cast<float>(frameSeconds));
        if (PollEvents(world, options, input, renderer->Window()) || (options.shouldStop && options.shouldStop())) break;
        const auto now = Clock::now();
        frameSeconds = std::chrono::duration<double>(now - previous).count();
        world.Step(frameSeconds);
        previous = now;
        const bool isLastFrame = options.frames > 0 && frame + 1 == options.frames;
        // Saved before Present, since SDL treats the back buffer as invalid afterwards. A failed
        // save changes only the exit code.
        if (isLastFrame && !options.screenshotPath.empty() && !renderer->SaveScreenshot(options.screenshotPath)) {
            exitCode = 1;
        }
        renderer->Present();
        if (world.IsQuitting()) break;
        // previous holds this frame's start by now, so stepping and presenting count towards its
        // length.
        PaceFrame(world, previous);
    }
    world.Quit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return exitCode;
}

}  // namespace engine
