#pragma once

#include "engine/render/TextureCopies.hpp"

#include <memory>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

/// A picture drawn apart in memory: an RGBA8 surface with a software renderer of its own (and
/// that renderer's texture copies), so that draws SDL does and pixels blended on the CPU meet in
/// one place the caller can read without copying.
class SoftwareLayer {
    struct PassKey {};

public:
    /// nullptr (with a log line) when SDL cannot make it.
    static std::unique_ptr<SoftwareLayer> Create(int width, int height);

    SoftwareLayer(PassKey, SDL_Surface* surface, SDL_Renderer* renderer);
    ~SoftwareLayer();
    SoftwareLayer(const SoftwareLayer&) = delete;
    SoftwareLayer& operator=(const SoftwareLayer&) = delete;

    [[nodiscard]] SDL_Renderer* Renderer() const { return renderer.get(); }
    [[nodiscard]] SDL_Surface* Surface() const { return surface.get(); }
    [[nodiscard]] TextureCopies& Copies() { return copies; }
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;

private:
    struct SdlDeleter {
        void operator()(SDL_Surface* surface) const;
        void operator()(SDL_Renderer* renderer) const;
    };

    // Teardown order, last first: copies, renderer, surface.
    std::unique_ptr<SDL_Surface, SdlDeleter> surface;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer;
    TextureCopies copies;
};

}  // namespace engine
