/*
 * Pairs a memory surface with a software renderer that draws into it. Create makes both or returns
 * nothing, and the layer then owns them and keeps texture copies for that renderer.
 */
#include "engine/render/SoftwareLayer.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>

namespace engine {

void SoftwareLayer::SdlDeleter::operator()(SDL_Surface* target) const { SDL_FreeSurface(target); }
void SoftwareLayer::SdlDeleter::operator()(SDL_Renderer* target) const { SDL_DestroyRenderer(target); }

std::unique_ptr<SoftwareLayer> SoftwareLayer::Create(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        log::Error("render", "cannot create a {}x{} layer: {}", width, height, SDL_GetError());
        // The surface may exist although its renderer failed. No owner holds it yet, so it is
        // freed by hand.
        if (surface) SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SoftwareLayer>(PassKey{}, surface, renderer);
}

SoftwareLayer::SoftwareLayer(PassKey, SDL_Surface* pixels, SDL_Renderer* drawing)
    : surface(pixels), renderer(drawing), copies(drawing) {}

SoftwareLayer::~SoftwareLayer() = default;

int SoftwareLayer::Width() const { return surface->w; }

int SoftwareLayer::Height() const { return surface->h; }

}  // namespace engine
