/*
 * Runs a World's drawing on SDL, into a resizable window or a memory surface. Open builds the
 * service and stores it on the World; Create acquires video, target, renderer and draw context in
 * that order, then hooks RenderFrame to Phase::Render. A frame passes the target size to the main
 * camera, clears, draws the world drawables in sorted order and then runs the overlay drawers, all
 * through one shared DrawContext. RenderFrame does not show its result: a window needs a separate
 * Present call.
 */
#include "engine/render/Renderer.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawOrder.hpp"
#include "engine/render/WorldDrawable.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// Starts SDL video; offscreen through SDL's offscreen driver, so no window system is needed.
bool InitVideo(bool isOffscreen) {
    // The driver is chosen when video first starts, so the hint matters only then. If video
    // already runs, the call at the end just adds one more reference to it.
    if (isOffscreen && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // Override priority lets the hint win over a driver named in the environment. It is reset
        // right after the start so that a later windowed start does not inherit the offscreen
        // driver.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const bool isStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return isStarted;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

Renderer* Renderer::Open(World& world, const RendererOptions& options) {
    if (world.app.IsHeadless()) return nullptr;
    // A World has at most one renderer: a second call gets the first one back and its options are
    // ignored.
    if (Renderer* existing = world.FindService<Renderer>()) {
        log::Warn("render", "a renderer is already open on this world");
        return existing;
    }
    auto created = std::make_unique<Renderer>(PassKey{}, world, options);
    // A failed Create drops the half-built object here. Its destructor copes with that, because
    // the video reference is returned only if held and the handler is removed only if registered.
    if (!created->Create(options)) return nullptr;
    return &world.SetService(std::move(created));
}

Renderer::Renderer(PassKey, World& owner, const RendererOptions& options)
    : world(owner), isOffscreen(options.isOffscreen) {}

void Renderer::SdlDeleter::operator()(SDL_Window* target) const { SDL_DestroyWindow(target); }
void Renderer::SdlDeleter::operator()(SDL_Surface* target) const { SDL_FreeSurface(target); }
void Renderer::SdlDeleter::operator()(SDL_Renderer* target) const { SDL_DestroyRenderer(target); }

// SDL counts video references, so this gives back only the one taken in Create and leaves video
// running for other holders.
Renderer::VideoReference::~VideoReference() {
    if (isHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Renderer::Create(const RendererOptions& options) {
    if (options.width <= 0 || options.height <= 0) {
        log::Error("render", "renderer size {}x{} is not positive", options.width, options.height);
        return false;
    }
    // The result is stored at once so that each later failure return still releases the reference
    // through the destructor.
    video.isHeld = InitVideo(isOffscreen);
    if (isOffscreen) {
        // Offscreen draws on a surface with the software renderer; the video driver only serves events.
        if (!video.isHeld) log::Warn("render", "offscreen video driver unavailable: {}", SDL_GetError());
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32));
        if (surface) renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
    } else {
        if (!video.isHeld) {
            log::Error("render", "cannot start video: {}", SDL_GetError());
            return false;
        }
        window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (window) {
            const Uint32 vsync = options.isVsync ? static_cast<Uint32>(SDL_RENDERER_PRESENTVSYNC) : 0U;
            const Uint32 flags = static_cast<Uint32>(SDL_RENDERER_ACCELERATED) | vsync;
            renderer.reset(SDL_CreateRenderer(window.get(), -1, flags));
            // Without a usable accelerated driver the window still gets a software renderer, this
            // time without asking for vsync.
            if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
        }
    }
    // One check covers both modes: a missing surface or window leaves the renderer null as well.
    if (!renderer) {
        log::Error("render", "cannot create renderer: {}", SDL_GetError());
        return false;
    }
    context = std::make_unique<DrawContext>(renderer.get(), surface.get());
    // Registered after the last failure return, so the handler cannot run without a renderer and a
    // context.
    phaseHandlerId = world.AddPhaseHandler(Phase::Render, [this] { RenderFrame(); });
    const Vec2 size = PixelSize();
    log::Info("render", "renderer open {}x{} ({})", static_cast<int>(size.x), static_cast<int>(size.y),
              isOffscreen ? "offscreen" : "window");
    return true;
}

Renderer::~Renderer() {
    // The handler captures this, so it must be gone before the members are. An id of 0 means that
    // Create never got as far as registering it.
    if (phaseHandlerId != 0) world.RemovePhaseHandler(phaseHandlerId);
}

// Asks the renderer and not the window, because a high-DPI window has more pixels than points:
// 1280x720 points at scale 2 give 2560x1440 here.
Vec2 Renderer::PixelSize() const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer.get(), &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

Vec2 Renderer::WindowSize() const {
    if (!window) return PixelSize();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.get(), &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

bool Renderer::ResizeWindow(int width, int height) {
    if (!window || width < 1 || height < 1) return false;
    SDL_SetWindowSize(window.get(), width, height);
    return true;
}

std::string Renderer::BackendName() const {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer.get(), &info) != 0 || !info.name) return "unknown";
    return info.name;
}

int Renderer::AddOverlayDrawer(int order, std::function<void(DrawContext&)> draw) {
    // Ids only count up and a removed one is not handed out again, which lets RenderFrame tell a
    // removed drawer from a new one.
    const int id = nextOverlayId++;
    // Finds the first drawer with a greater order, which keeps the list sorted and puts equals
    // last: adding order 10 to 0, 10, 20 inserts it just before 20.
    const auto after = std::upper_bound(overlayDrawers.begin(), overlayDrawers.end(), order,
                                        [](int value, const OverlayDrawer& drawer) { return value < drawer.order; });
    overlayDrawers.insert(after, OverlayDrawer{id, order, std::move(draw)});
    return id;
}

void Renderer::RemoveOverlayDrawer(int id) {
    std::erase_if(overlayDrawers, [id](const OverlayDrawer& drawer) { return drawer.id == id; });
}

void Renderer::RenderFrame() {
    context->BeginFrame();
    const Vec2 size = PixelSize();
    Camera* camera = Camera::Main(world);
    // Set each frame, so a resized window reaches the camera before anything is drawn through it.
    if (camera) camera->SetTargetSize(size);
    const Color32 background = Color32::FromColor(camera ? camera->backgroundColor : clearColor);
    // The art-size path takes the background with it and clears its own layer. When it declines,
    // the whole target is cleared and drawn directly; without a camera only the clear and the
    // overlays remain.
    if (!camera || !DrawWorldAtArtSize(*camera, size, background)) {
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer.get(), background.r, background.g, background.b, background.a);
        SDL_RenderClear(renderer.get());
        if (camera) DrawWorld(*camera);
    }
    // A drawer may add or remove drawers: walk a snapshot of ids and skip the removed ones.
    std::vector<int> ids;
    ids.reserve(overlayDrawers.size());
    for (const OverlayDrawer& drawer : overlayDrawers) ids.push_back(drawer.id);
    for (int id : ids) {
        const auto found = std::find_if(overlayDrawers.begin(), overlayDrawers.end(),
                                        [id](const OverlayDrawer& drawer) { return drawer.id == id; });
        if (found == overlayDrawers.end()) continue;
        // Calls a copy, because a drawer that adds or removes drawers can move or destroy the
        // stored function while it is running. Drawers added during this loop are not in the
        // snapshot and first run in the next frame.
        const std::function<void(DrawContext&)> draw = found->draw;
        draw(*context);
    }
    context->EndFrame();
}

bool Renderer::DrawWorldAtArtSize(Camera& camera, Vec2 size, Color32 background) {
    const float factor = camera.PixelsPerUnit() / Camera::GridPixelsPerUnit;
    const float whole = std::round(factor);
    // Only whole factors from 2 up qualify; the tolerance absorbs float rounding. A factor of 2.5
    // rounds to 3, is off by 0.5 and is refused.
    if (whole < 2.0f || std::abs(factor - whole) > 1e-3f) return false;
    const Vec2 artSize = size / whole;
    // Rounds up so the enlarged layer still covers the target: 1280x720 at factor 3 is 426.67x240
    // art pixels, so the layer is 427x240 and grows to 1281x720.
    const auto width = static_cast<int>(std::ceil(artSize.x));
    const auto height = static_cast<int>(std::ceil(artSize.y));
    if (!context->BeginLayer(width, height, background)) return false;
    // The camera gets the unrounded size, which keeps the target's aspect ratio. The full size
    // must be restored after drawing, since overlay drawers and later users of the camera work in
    // target pixels.
    camera.SetTargetSize(artSize);
    DrawWorld(camera);
    camera.SetTargetSize(size);
    context->EndLayer(static_cast<int>(whole));
    return true;
}

void Renderer::DrawWorld(const Camera& camera) {
    const Rect view = camera.ViewRect();
    for (const WorldDrawable* drawable : drawOrder.Sort(world)) {
        // Culls by bounding box, so a drawable that is partly in view is still drawn whole.
        if (drawable->Bounds().Overlaps(view)) drawable->Draw(*context, camera);
    }
}

void Renderer::Present() {
    if (window) SDL_RenderPresent(renderer.get());
}

Color32 Renderer::ReadPixel(int x, int y) const {
    const Vec2 size = PixelSize();
    // Tested first, so SDL is not asked for an area outside the target.
    if (x < 0 || y < 0 || x >= static_cast<int>(size.x) || y >= static_cast<int>(size.y)) return {0, 0, 0, 0};
    Color32 pixel{0, 0, 0, 0};
    const SDL_Rect area{x, y, 1, 1};
    // RGBA32 names the byte order in memory, which lets SDL write straight into the four bytes of
    // a Color32. If the read fails, the pixel stays transparent black.
    SDL_RenderReadPixels(renderer.get(), &area, SDL_PIXELFORMAT_RGBA32, &pixel, static_cast<int>(sizeof(Color32)));
    return pixel;
}

std::vector<Color32> Renderer::ReadPixels() const {
    const Vec2 size = PixelSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Rows are packed without padding, so pixel (x, y) is at y * width + x. A failed read returns
    // an empty vector, which SaveScreenshot takes as its failure sign.
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                             width * static_cast<int>(sizeof(Color32))) != 0) {
        log::Error("render", "cannot read pixels: {}", SDL_GetError());
        return {};
    }
    return pixels;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    std::vector<Color32> pixels = ReadPixels();
    const Vec2 size = PixelSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    if (pixels.empty()) return false;
    // The surface borrows the vector's memory without copying it, so pixels must outlive image;
    // freeing the surface leaves that memory alone.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                            width * static_cast<int>(sizeof(Color32)),
                                                            SDL_PIXELFORMAT_RGBA32);
    const bool isSaved = image && IMG_SavePNG(image, path.c_str()) == 0;
    if (image) SDL_FreeSurface(image);
    if (!isSaved) {
        // IMG_GetError reads SDL's own error text, so the message also fits a surface that could
        // not be made.
        log::Error("render", "cannot save screenshot path={}: {}", path, IMG_GetError());
        return false;
    }
    log::Info("render", "screenshot saved path={}", path);
    return true;
}

}  // namespace engine
