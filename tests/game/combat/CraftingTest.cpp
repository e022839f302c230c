// Crafting through the owner's command against the server-held bag: outcomes, the order in which
// materials leave the bag, the potion that finds no room, and the answers the owner is told.
#include "engine/core/World.hpp"

#include "game/crafting/Crafting.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/model/InventorySO.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/combat/CombatSetup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using game::Crafting;
using game::PlayerStats;

struct CraftGame {
    CraftGame() {
        PlayerStats::OnCraftResult.Subscribe(this, [this](const std::string& message) { answers.push_back(message); });
        // The bag loaded from the backend would replace what a test puts in.
        isReady = game.isConnected &&
                  game.StepUntil([&] { return game.Server(0)->Get<game::PlayerInventory>()->IsLoadedFromBackend(); });
    }
    ~CraftGame() { PlayerStats::OnCraftResult.Unsubscribe(this); }
    CraftGame(const CraftGame&) = delete;
    CraftGame& operator=(const CraftGame&) = delete;

    game::InventorySO& Bag() { return game.Server(0)->Get<game::PlayerInventory>()->InventoryData(); }
    /// The owner uses the material; steps until its answer arrives.
    std::string Craft(int materialId) {
        const std::size_t before = answers.size();
        game.Own(0)->Get<PlayerStats>()->CmdCraftMaterial(materialId);
        if (!game.StepUntil([&] { return answers.size() > before; }, 30)) return "(no answer)";
        return answers.back();
    }

    CombatGame game{1};
    std::vector<std::string> answers;
    bool isReady = false;
};

TEST(Crafting, EachRecipeGivesItsBuffOrPotionAndEveryRefusalItsWords) {
    CraftGame craft;
    ASSERT_TRUE(craft.isReady);
    craft.game.Step(5);
    // Outside a match nothing is taken.
    craft.Bag().SetItemAt(0, Crafting::Bone, 4);
    EXPECT_EQ(craft.Craft(Crafting::Bone), "Crafting only works in a match");
    EXPECT_EQ(Crafting::Count(&craft.Bag(), Crafting::Bone), 4);
    combattest::SeatQuietly(craft.game);
    PlayerStats& stats = craft.game.ServerStats(0);

    struct Case {
        int material;
        int inBag;
        const char* answer;
        PlayerStats::CraftBuff buff;
        int left;
    };
    for (const Case c : {Case{Crafting::Bone, 4, "Bone Shield crafted!", PlayerStats::CraftBuff::BoneWard, 0},
                         Case{Crafting::Bone, 4, "Already active", PlayerStats::CraftBuff::BoneWard, 4},
                         Case{Crafting::BatWing, 2, "Not enough materials", PlayerStats::CraftBuff::None, 2},
                         Case{Crafting::BatWing, 3, "Bat Cloak crafted!", PlayerStats::CraftBuff::BatCloak, 0},
                         Case{Crafting::CyclopsEye, 1, "Cyclops Sight crafted!", PlayerStats::CraftBuff::ChestSight,
                              0}}) {
        SCOPED_TRACE(c.answer);
        for (int slot = 0; slot < craft.Bag().Size(); ++slot) craft.Bag().SetItemAt(slot, 0, 0);
        craft.Bag().SetItemAt(0, c.material, c.inBag);
        EXPECT_EQ(craft.Craft(c.material), c.answer);
        if (c.buff != PlayerStats::CraftBuff::None) {
            EXPECT_TRUE(stats.HasCraftBuff(c.buff));
        }
        EXPECT_EQ(Crafting::Count(&craft.Bag(), c.material), c.left);
    }
    // The new ward blocks at once, and the owner's copy of the bag was refreshed.
    EXPECT_TRUE(stats.BoneWardReady());
    EXPECT_EQ(Crafting::Count(&craft.game.Own(0)->Get<game::PlayerInventory>()->InventoryData(), Crafting::CyclopsEye),
              0);
    // A material of no recipe gets no answer.
    const std::size_t answered = craft.answers.size();
    craft.game.Own(0)->Get<PlayerStats>()->CmdCraftMaterial(2001);
    craft.game.Step(10);
    EXPECT_EQ(craft.answers.size(), answered);
}

TEST(Crafting, MaterialsLeaveTheLowestSlotsFirstAndAPotionWithoutRoomLandsInTheMatchsLoot) {
    CraftGame craft;
    ASSERT_TRUE(craft.isReady);
    game::Match& match = craft.game.SeatAll();
    game::InventorySO& bag = craft.Bag();
    bag.SetItemAt(1, Crafting::Bone, 2);
    bag.SetItemAt(3, Crafting::Bone, 1);
    bag.SetItemAt(5, Crafting::Bone, 2);
    Crafting::Remove(bag, Crafting::Bone, 4);
    EXPECT_TRUE(bag.GetItemAt(1).IsEmpty());
    EXPECT_TRUE(bag.GetItemAt(3).IsEmpty());
    EXPECT_EQ(bag.GetItemAt(5).quantity, 1);  // the fifth bone stays

    // Gel in one slot, every other slot full of something else: emptying the gel makes room.
    for (int slot = 0; slot < bag.Size(); ++slot) bag.SetItemAt(slot, 1001, 1);
    bag.SetItemAt(4, Crafting::SlimeGel, 3);
    EXPECT_EQ(craft.Craft(Crafting::SlimeGel), "Slime Potion crafted!");
    EXPECT_EQ(Crafting::Count(&bag, Crafting::HealthPotion), 1);

    // Gel left over in its slot: the potion cannot go in and drops at the player's feet.
    bag.SetItemAt(4, Crafting::SlimeGel, 5);
    const std::size_t lootBefore = match.loot.size();
    EXPECT_EQ(craft.Craft(Crafting::SlimeGel), "Slime Potion crafted!");
    EXPECT_EQ(Crafting::Count(&bag, Crafting::SlimeGel), 2);
    ASSERT_EQ(match.loot.size(), lootBefore + 1);
    engine::Object* dropped = match.loot.back().Get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->Get<game::Item>()->itemID.Get(), Crafting::HealthPotion);
    EXPECT_NEAR(engine::Vec2::Distance(dropped->Position().XY(), craft.game.Server(0)->Position().XY()), 0.0f, 1e-3f);
}

TEST(Crafting, MaterialsDescribeTheirRecipe) {
    CombatGame game(1);
    const auto bone = game::ItemDatabase::Instance(game.ServerWorld())->GetItem(Crafting::Bone);
    ASSERT_NE(bone, nullptr);
    EXPECT_NE(bone->GetDescription().find("Collect 4 to craft <color=#f2c45a>Bone Shield</color>"), std::string::npos);
    EXPECT_EQ(Crafting::RecipeFor(2001), nullptr);
}

}  // namespace
