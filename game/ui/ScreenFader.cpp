/*
 * Fades one full-screen image over several frames and keeps a single fader registered per World.
 * Awake registers the component and makes the image transparent, while Instance returns the
 * registered one or activates, enables and registers one it finds. FadeOut and FadeIn run Fade
 * with opposite ends, and Fade writes each step through SetAlpha.
 */
#include "game/ui/ScreenFader.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Image.hpp"

#include "game/ui/SceneInstance.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "ui";

}  // namespace

ScreenFader* ScreenFader::Instance(engine::World& world) {
    if (ScreenFader* registered = SceneInstance<ScreenFader>::Get(world)) return registered;
    ScreenFader* found = world.FindFirst<ScreenFader>(true);
    if (!found) return nullptr;
    engine::Object& object = found->GetObject();
    engine::log::Warn(Tag, "[ScreenFader] Instance fehlte – '{0}' gefunden (aktiv: {1}). Prüfe das Objekt in der Szene.",
                      object.Name(), object.IsActiveInHierarchy() ? "True" : "False");
    if (!object.IsActiveInHierarchy()) object.SetActive(true);
    if (!found->IsEnabled()) found->SetEnabled(true);
    // Registers here as well, so the next call returns at the first line whether or not the
    // activation ran Awake.
    SceneInstance<ScreenFader>::Set(*found);
    return found;
}

void ScreenFader::ResetStatics(engine::World& world) { SceneInstance<ScreenFader>::Clear(world); }

void ScreenFader::Awake() {
    if (ScreenFader* registered = SceneInstance<ScreenFader>::Get(GetWorld()); registered && registered != this) {
        GetWorld().Destroy(GetObject());
        return;
    }
    SceneInstance<ScreenFader>::Set(*this);
    // Only an object without a parent is made persistent; a child is left as it is.
    if (!GetObject().Parent()) GetWorld().SetPersistent(GetObject());
    if (!fadeImage) {
        engine::log::Error(Tag, "ScreenFader auf {0}: fadeImage ist NULL!", GetObject().Name());
        return;
    }
    SetAlpha(0.0f);
}

engine::Task ScreenFader::FadeOut() { return Fade(0.0f, 1.0f); }

engine::Task ScreenFader::FadeIn() { return Fade(1.0f, 0.0f); }

// With a duration of 1 s and frames of 0.25 s, a fade from 0 to 1 writes 0.25, 0.5, 0.75 and 1. A
// duration of 0 or less skips the loop, and its division, and sets the end value at once.
engine::Task ScreenFader::Fade(float from, float to) {
    if (!fadeImage) {
        engine::log::Error(Tag, "ScreenFader: fadeImage ist NULL!");
        co_return;
    }
    float elapsed = 0.0f;
    while (elapsed < fadeDuration) {
        elapsed += GetWorld().GetTime().deltaTime;
        SetAlpha(from + (to - from) * std::clamp(elapsed / fadeDuration, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }
    SetAlpha(to);
}

void ScreenFader::SetAlpha(float alpha) {
    engine::ui::Image* image = fadeImage.Get();
    if (!image) {
        engine::log::Error(Tag, "ScreenFader: fadeImage ist NULL!");
        return;
    }
    image->color.a = alpha;
}

float ScreenFader::Alpha() const {
    const engine::ui::Image* image = fadeImage.Get();
    return image ? image->color.a : 0.0f;
}

bool ScreenFader::HasImage() const { return fadeImage.Get() != nullptr; }

}  // namespace game
