// Reads arbitrary text as one of the JSON records that the game and the backend exchange (the first
// byte picks the record). Both sides read them through the same reader, so this covers the backend
// parsing a request body and the game parsing a reply. Whatever reads as a record must write, read and
// write again to the same text; nothing may throw, crash or read past the input.

#include "engine/json/Json.hpp"

#include "game/dto/AddWinRequest.hpp"
#include "game/dto/AddWinResponse.hpp"
#include "game/dto/ChangeGoldRequest.hpp"
#include "game/dto/ChangePasswordBody.hpp"
#include "game/dto/CosmeticsResponse.hpp"
#include "game/dto/DebugAddGoldRequest.hpp"
#include "game/dto/DebugAddGoldResponse.hpp"
#include "game/dto/DebugLevelRequest.hpp"
#include "game/dto/DebugLevelResponse.hpp"
#include "game/dto/DeleteBody.hpp"
#include "game/dto/EquipmentResponse.hpp"
#include "game/dto/EquipmentSlotDto.hpp"
#include "game/dto/FriendDto.hpp"
#include "game/dto/FriendList.hpp"
#include "game/dto/InventoryResponse.hpp"
#include "game/dto/InventorySlotDto.hpp"
#include "game/dto/LeaderboardEntry.hpp"
#include "game/dto/LeaderboardResponse.hpp"
#include "game/dto/LoginRequest.hpp"
#include "game/dto/MeResponse.hpp"
#include "game/dto/NameBody.hpp"
#include "game/dto/ReportBody.hpp"
#include "game/dto/SaveEquipmentRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"
#include "game/dto/TokenResponse.hpp"
#include "game/dto/UnlockRequestDto.hpp"
#include "game/dto/UserBody.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <class T>
void RoundTrip(std::string_view text) {
    const auto first = engine::json::FromJson<T>(text);
    if (!first.HasRecord()) return;
    const std::string written = engine::json::ToJson(first.record);
    const auto second = engine::json::FromJson<T>(written);
    if (!second.HasRecord() || engine::json::ToJson(second.record) != written) std::abort();
}

template <class... Records>
struct RecordTable {
    static void Read(std::uint8_t choice, std::string_view text) {
        std::size_t index = 0;
        const std::size_t wanted = choice % sizeof...(Records);
        ((index++ == wanted ? RoundTrip<Records>(text) : void()), ...);
    }
};

using namespace game::dto;
using AllRecords =
    RecordTable<AddWinRequest, AddWinResponse, ChangeGoldRequest, ChangePasswordBody, CosmeticsResponse,
                DebugAddGoldRequest, DebugAddGoldResponse, DebugLevelRequest, DebugLevelResponse, DeleteBody,
                EquipmentResponse, EquipmentSlotDto, FriendDto, FriendList, InventoryResponse, InventorySlotDto,
                LeaderboardEntry, LeaderboardResponse, LoginRequest, MeResponse, NameBody, ReportBody,
                SaveEquipmentRequest, SaveInventoryRequest, TokenResponse, UnlockRequestDto, UserBody>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    AllRecords::Read(data[0], text);
    return 0;
}
