#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/ui/Graphic.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace engine {
class World;
namespace ui {
class CanvasScaler;
class RectTransform;
}  // namespace ui
}  // namespace engine

namespace game {

/// Fits the pixel-art screens to phones of any shape. At start-up it sets the device up (landscape
/// only, 60 frames a second, no screen sleep, HDR off) and then, once a second, refits every
/// screen-space canvas made for the 640 × 360 reference: wide screens match the height, fixed
/// full-screen panels widen around a display cutout, the bag page grows to a crisp pixel scale on
/// touch screens, the drag threshold follows the screen density and small buttons get a minimum
/// touch target. Client only; one per World.
class MobileSetup final : public engine::Component {
public:
    static constexpr float MinTouchSize = 26.0f;
    static constexpr float InventoryTargetScale = 1.3333334f;
    static constexpr float InventoryMaxScale = 1.3559322f;
    static constexpr float WideAspect = 1.7877778f;
    static constexpr double PassSeconds = 1.0;
    static constexpr double FullFitSeconds = 5.0;
    static constexpr int TargetFrameRate = 60;

    struct PanelOriginal {
        engine::Vec2 sizeDelta;
        engine::Vec3 localPosition;
    };

    /// Start-up hook: device settings on a phone, then the persistent object "MobileSetup".
    static void Boot(engine::World& world);
    [[nodiscard]] static MobileSetup* Instance(const engine::World& world);

    /// 1 (match the height) for screens wider than 1.7877778, else 0.
    [[nodiscard]] static float MatchFor(float aspect);
    /// The width a fixed 640-wide panel takes on a widened screen: the screen less the cutout on
    /// both sides, in canvas units, made even, never narrower than it was.
    [[nodiscard]] static float WidenedWidth(float screenWidth, float safeWidth, float scaleFactor, float originalWidth);
    /// The bag page's scale: about 4/3, preferring a whole number of screen pixels a reference
    /// pixel; 1 outside touch mode.
    [[nodiscard]] static float InventoryScale(float canvasScale, bool isTouchMode);
    /// Pixels a finger must travel before a drag: 8 % of the density, at least 10 (32 unknown).
    [[nodiscard]] static int DragThreshold(float dpi);
    /// Hit-area margins that grow a graphic to at least 26 × 26 canvas units.
    [[nodiscard]] static engine::ui::Margins TouchMargins(engine::Vec2 size);

    /// One pass: canvases, bag page, drag threshold, touch targets.
    void RunPass();
    void Update() override;

private:
    void FitCanvases();
    void FitFixedPanels(engine::ui::CanvasScaler& scaler, bool widen);
    void FitInventory();
    void FitDragThreshold();
    void PadTouchTargets();
    [[nodiscard]] std::uint64_t Signature(const std::vector<engine::ui::CanvasScaler*>& scalers) const;

    double scanTimer = 0.0;
    /// Instance ids of the graphics whose hit area was already grown.
    std::set<std::uint64_t> padded;
    std::uint64_t lastFitSignature = 0;
    double nextFullFit = 0.0;
    engine::Handle<engine::ui::RectTransform> inventoryPanel;
    /// Fixed panels seen so far (by object instance id) with their first size and position.
    std::map<std::uint64_t, PanelOriginal> fixedPanels;
};

}  // namespace game
