#pragma once

#include "game/model/ItemSO.hpp"

#include <cstdint>

namespace game {

/// A look, trail or face that the account keeps after matches.
class CosmeticItemSO : public ItemSO {
public:
    enum class Kind : std::int32_t { Look = 0, Trail = 1, Face = 2 };

    [[nodiscard]] std::string GetDescription() const override;

    [[nodiscard]] Kind CosmeticKind() const { return kind; }
    [[nodiscard]] int Index() const { return index; }

    Kind kind = Kind::Look;
    /// Entry in the table of its kind.
    int index = 0;
    std::string info;
};

}  // namespace game
