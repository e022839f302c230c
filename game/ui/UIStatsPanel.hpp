#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <string>

namespace engine::ui {
class Text;
}

namespace game {

class NetworkEquipment;
class PlayerStats;
class UISkillPanel;

/// The Stats tab of the bag page: level, attack, defence, speed, critical chance, tech damage,
/// the unspent points and five skill tiles. Texts are written only when they change.
class UIStatsPanel final : public engine::Component {
public:
    static constexpr double RefreshSeconds = 0.25;

    engine::Handle<engine::ui::Text> textLevel;
    engine::Handle<engine::ui::Text> textAtk;
    engine::Handle<engine::ui::Text> textDef;
    engine::Handle<engine::ui::Text> textSpeed;
    engine::Handle<engine::ui::Text> textCrit;
    engine::Handle<engine::ui::Text> textTech;
    engine::Handle<engine::ui::Text> textPoints;
    engine::Handle<UISkillPanel> attackPanel;
    engine::Handle<UISkillPanel> defensePanel;
    engine::Handle<UISkillPanel> speedPanel;
    engine::Handle<UISkillPanel> critPanel;
    engine::Handle<UISkillPanel> techPanel;

    /// A whole number, halves to even.
    [[nodiscard]] static int RoundHalfEven(float value);
    /// The critical chance as a whole percentage with its sign, "12%" for 0.125.
    [[nodiscard]] static std::string CritText(float chance);

    void Initialize(PlayerStats* playerStats);
    void UpdateStats();

    void Update() override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    template <class Action>
    void ForEachTile(Action action);

    engine::Handle<PlayerStats> stats;
    engine::Handle<NetworkEquipment> equipment;
    double nextRefresh = 0.0;
};

}  // namespace game
