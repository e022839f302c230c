#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/DrawContext.hpp"
#include "engine/render/DrawOrder.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class Camera;
class World;

struct RendererOptions {
    int width = 1280;              ///< window size in points, or the offscreen target in pixels
    int height = 720;
    std::string title = "Quorvane";
    bool isOffscreen = false;      ///< software renderer on a surface; no display needed
    bool isVsync = true;
};

/// The per-World drawing service: a resizable window or an offscreen target. In Phase::Render it
/// clears, draws the world drawables through the main camera, then the overlay drawers.
class Renderer {
    struct PassKey {};

public:
    /// Creates the service on the World; nullptr (with a log line) when headless or SDL fails.
    static Renderer* Open(World& world, const RendererOptions& options);

    Renderer(PassKey, World& world, const RendererOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    [[nodiscard]] bool IsOffscreen() const { return isOffscreen; }
    /// The drawable size in pixels.
    [[nodiscard]] Vec2 PixelSize() const;
    /// The window size in points (equal to PixelSize offscreen and without high-DPI scaling).
    [[nodiscard]] Vec2 WindowSize() const;
    /// Resizes the window, keeping its full-screen mode; false offscreen or for a size below 1.
    bool ResizeWindow(int width, int height);
    /// The name of the drawing back-end ("software", "opengl", ...), for diagnostics.
    [[nodiscard]] std::string BackendName() const;
    /// The window, for input and display queries; nullptr offscreen.
    [[nodiscard]] SDL_Window* Window() const { return window.get(); }

    /// Drawn once a frame, ascending order; equal orders in registration order. Returns an id.
    int AddOverlayDrawer(int order, std::function<void(DrawContext&)> draw);
    void RemoveOverlayDrawer(int id);

    /// Draws one frame now (the Phase::Render handler calls this).
    void RenderFrame();
    /// Draw calls and render-state changes of the last drawn frame.
    [[nodiscard]] DrawContext::DrawCounts LastFrameCounts() const { return context->LastFrameCounts(); }
    /// Shows the frame in the window; nothing offscreen.
    void Present();

    /// The last rendered pixel; transparent black outside the target.
    [[nodiscard]] Color32 ReadPixel(int x, int y) const;
    [[nodiscard]] std::vector<Color32> ReadPixels() const;
    [[nodiscard]] bool SaveScreenshot(const std::string& path) const;

    /// Cleared to this when there is no main camera (else the camera's background).
    Color clearColor = Color::Black;

private:
    struct OverlayDrawer {
        int id;
        int order;
        std::function<void(DrawContext&)> draw;
    };

    struct SdlDeleter {
        void operator()(SDL_Window* window) const;
        void operator()(SDL_Surface* surface) const;
        void operator()(SDL_Renderer* renderer) const;
    };
    /// Holds one reference on SDL's video subsystem.
    struct VideoReference {
        bool isHeld = false;
        VideoReference() = default;
        VideoReference(const VideoReference&) = delete;
        VideoReference& operator=(const VideoReference&) = delete;
        ~VideoReference();
    };

    bool Create(const RendererOptions& options);
    /// Where the camera shows each art pixel as a whole block of target pixels, the world is drawn
    /// once at art size and blown up at the end; false when that does not apply.
    bool DrawWorldAtArtSize(Camera& camera, Vec2 size, Color32 background);
    void DrawWorld(const Camera& camera);

    World& world;
    // Declared in teardown order, last first: drawing state, renderer, its target, video.
    VideoReference video;
    std::unique_ptr<SDL_Window, SdlDeleter> window;
    std::unique_ptr<SDL_Surface, SdlDeleter> surface;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer;
    std::unique_ptr<DrawContext> context;
    DrawOrder drawOrder;
    std::vector<OverlayDrawer> overlayDrawers;
    int nextOverlayId = 1;
    int phaseHandlerId = 0;
    bool isOffscreen = false;
};

}  // namespace engine
