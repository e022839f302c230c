#pragma once

#include "engine/math/Rect.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Graphic.hpp"

namespace engine::ui {

/// A texture on a canvas, or the part of it `uvRect` names (0..1, origin bottom-left).
class RawImage : public Graphic {
public:
    TexturePtr texture;
    engine::Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    void Draw(UiPainter& painter) const override;
};

}  // namespace engine::ui
