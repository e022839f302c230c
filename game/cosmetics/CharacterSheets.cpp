/*
 * Loads character sheets from text files, names their textures and cuts them into animation
 * frames. FramesOf gets the sheet from Texture and sorts the cut frames into standing and walking;
 * both methods keep their results by name, so later calls do no loading. NameOf answers from the
 * names given through SetName, which Texture also uses for each sheet it loads.
 */
#include "game/cosmetics/CharacterSheets.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"

#include "game/data/GameAssets.hpp"
#include "game/drop_loot/LootKitSprites.hpp"

#include <memory>
#include <utility>

namespace game {
namespace {

constexpr std::string_view Folder = "Characters/";

// "Characters/X/CharHead" and "Characters/CharHead" both give "CharHead", so a look's sheet bears
// the same name as the base sheet. A path without a slash is returned whole.
std::string LastPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

engine::SpritePtr Cut(const engine::TexturePtr& texture, int frame, const std::string& name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = texture;
    // Frames lie side by side in one row: frame 3 starts at x = 3 * 64 = 192. The frames share the
    // sheet's texture.
    sprite->rect = {static_cast<float>(frame * CharacterSheets::FrameSize), 0.0f,
                    static_cast<float>(CharacterSheets::FrameSize), static_cast<float>(CharacterSheets::FrameSize)};
    sprite->pivot = CharacterSheets::Pivot;
    sprite->pixelsPerUnit = CharacterSheets::PixelsPerUnit;
    sprite->name = name + "_" + std::to_string(frame);
    return sprite;
}

}  // namespace

CharacterSheets& CharacterSheets::Of(engine::World& world) { return world.Service<CharacterSheets>(); }

engine::TexturePtr CharacterSheets::Texture(engine::World& world, std::string_view resourcePath) {
    if (const auto found = textures.find(resourcePath); found != textures.end()) return found->second;
    engine::TexturePtr texture;
    if (const auto text = GameAssets::Of(world).LoadText(resourcePath, {".txt"})) {
        const std::string name = LastPart(resourcePath);
        if (const engine::SpritePtr whole = LootKitSprites::Parse(*text, name)) {
            // Only the texture of the parsed sprite is kept; FramesOf cuts its own sprites from
            // it.
            texture = whole->texture;
            SetName(texture, name);
        }
    }
    textures.emplace(std::string(resourcePath), texture);
    return texture;
}

const std::string& CharacterSheets::NameOf(const engine::TexturePtr& texture) const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::string none;
    const auto found = names.find(texture.get());
    return found == names.end() ? none : found->second;
}

void CharacterSheets::SetName(const engine::TexturePtr& texture, std::string name) {
    // The key is the texture's address. A named texture has to stay alive, or a new one at the
    // same address would inherit its name.
    if (texture) names[texture.get()] = std::move(name);
}

const CharacterSheets::Frames& CharacterSheets::FramesOf(engine::World& world, std::string_view prefix) {
    if (const auto found = frames.find(prefix); found != frames.end()) return found->second;
    Frames cut;
    const std::string name(prefix);
    if (const engine::TexturePtr sheet = Texture(world, std::string(Folder) + name)) {
        // Whole frames only; a remainder narrower than 64 is dropped. A width of 384 gives 6
        // frames: 0 and 1 are idle, 2 to 5 walk.
        const int count = sheet->Width() / FrameSize;
        for (int frame = 0; frame < count; ++frame) {
            (frame < IdleFrames || count == 1 ? cut.idle : cut.walk).push_back(Cut(sheet, frame, name));
        }
        // A sheet with one or two frames fills only the idle list, so walking reuses it.
        if (cut.walk.empty()) cut.walk = cut.idle;
    }
    // References into a std::map stay valid when more entries are added, so callers may hold on to
    // the result.
    return frames.emplace(name, std::move(cut)).first->second;
}

}  // namespace game
