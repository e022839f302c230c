#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <string>
#include <string_view>

namespace engine::ui {
class Toggle;
}

namespace game {

/// The explanation under a lobby mode tab: on a desktop it shows while the mouse is over the tab,
/// on a touch screen a tap shows it for 3 s. One tooltip object serves every tab; the newest tab
/// to show it owns it.
class ModeTabTooltip final : public engine::Component,
                             public engine::ui::IPointerEnterHandler,
                             public engine::ui::IPointerExitHandler,
                             public engine::ui::IPointerDownHandler {
public:
    static constexpr double TouchShowTime = 3.0;
    static constexpr const char* TipName = "UIK_ModeTooltip";
    static constexpr int TipSortingOrder = 80;

    /// Gives the tab its tooltip (once) and sets the texts.
    static ModeTabTooltip& Attach(engine::ui::Toggle& tab, std::string_view title, std::string_view body);
    /// The tab whose tooltip shows, or none.
    [[nodiscard]] static ModeTabTooltip* Owner(const engine::World& world);
    /// The shared tooltip object, or none before the first showing.
    [[nodiscard]] static engine::Object* Tip(const engine::World& world);

    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

    /// Shows this tab's tooltip under it; `until` is the unscaled time it hides, or -1 for never.
    void Show(double until);
    void Hide();

    std::string title;
    std::string body;

private:
    double hideAt = -1.0;
};

}  // namespace game
