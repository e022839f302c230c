/*
 * Turns the JSON text of the item catalogue into item definitions that are ready to register.
 * Parse reads the named parameters and modifiers first, because items refer to them by name and
 * those names are looked up while an item is being read. An EntryReader per JSON object does the
 * type checks and remembers the first error and the keys that were asked for, so the read
 * functions need no error handling after each field. An entry with an error is dropped whole with
 * a warning, and reading goes on with the next one. Item ids are not compared with each other
 * here.
 */
#include "game/data/ItemCatalogue.hpp"

#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "game/model/ArmorItemSO.hpp"
#include "game/model/BombItemSO.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/model/ShieldItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace game {

namespace {

using engine::json::Value;

constexpr const char* LogTag = "Items";

// A table from the spelling in the JSON to the enum value. N must equal the number of rows: too
// many rows do not compile, but too few leave entries with a null text pointer, which the
// comparison in EntryReader::Enum cannot handle.
template <class E, std::size_t N>
using Names = std::array<std::pair<const char*, E>, N>;

constexpr Names<ItemRarity, 5> RarityNames{{{"Common", ItemRarity::Common},
                                            {"Uncommon", ItemRarity::Uncommon},
                                            {"Rare", ItemRarity::Rare},
                                            {"Epic", ItemRarity::Epic},
                                            {"Legendary", ItemRarity::Legendary}}};
constexpr Names<EquipmentType, 5> EquipmentTypeNames{{{"Weapon", EquipmentType::Weapon},
                                                      {"Shield", EquipmentType::Shield},
                                                      {"Armor", EquipmentType::Armor},
                                                      {"Boots", EquipmentType::Boots},
                                                      {"Helmet", EquipmentType::Helmet}}};
constexpr Names<WeaponType, 2> WeaponTypeNames{{{"Melee", WeaponType::Melee}, {"Range", WeaponType::Range}}};
constexpr Names<FirePointType, 2> FirePointNames{{{"Bow", FirePointType::Bow}, {"Staff", FirePointType::Staff}}};
// An enum value without a row here cannot be written in the catalogue: its name is refused as an
// unknown value and the whole entry is skipped. The same holds for the other name tables.
constexpr Names<WeaponEffect, 6> EffectNames{{{"None", WeaponEffect::None},
                                              {"Poison", WeaponEffect::Poison},
                                              {"Frost", WeaponEffect::Frost},
                                              {"Burn", WeaponEffect::Burn},
                                              {"Lifesteal", WeaponEffect::Lifesteal},
                                              {"Heavy", WeaponEffect::Heavy}}};
constexpr Names<CosmeticItemSO::Kind, 3> CosmeticKindNames{{{"Look", CosmeticItemSO::Kind::Look},
                                                            {"Trail", CosmeticItemSO::Kind::Trail},
                                                            {"Face", CosmeticItemSO::Kind::Face}}};
constexpr Names<CharacterStatBuffModifierSO::BuffKind, 2> BuffKindNames{
    {{"Haste", CharacterStatBuffModifierSO::BuffKind::Haste}, {"Guard", CharacterStatBuffModifierSO::BuffKind::Guard}}};

// The named assets read so far, filled before the items are read. Names are added with emplace, so
// when two entries share a name the first stays and the later one is dropped without a warning.
struct References {
    std::map<std::string, std::shared_ptr<const ItemParameterSO>, std::less<>> parameters;
    std::map<std::string, std::shared_ptr<const CharacterStatModifierSO>, std::less<>> modifiers;
};

// Reads the fields of one entry, remembering which keys it used, and keeps the first error.
class EntryReader {
public:
    // Holds a reference to the entry, so the JSON value must outlive the reader. The constructor
    // does not look at the value, but the reads need an object, which callers check before the
    // first read.
    explicit EntryReader(const Value& entry) : entry(entry) {}

    // Leaves the field at its default when the key is missing, null or wrong. The number is
    // fetched as 64 bits so that the range can be tested before narrowing: 3000000000 is above
    // 2147483647 and is refused instead of wrapping to a negative int.
    void Int(const char* key, int& field) {
        const Value* value = Find(key);
        if (!value) return;
        if (!value->is_number_integer()) return Fail(key, "expected an integer");
        const auto number = value->get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return Fail(key, "integer out of range");
        }
        field = static_cast<int>(number);
    }
    // Accepts integers as well as fractions. The value is tested as a double before the cast,
    // because a number can be finite there and still not fit a float: 1e39 passes isfinite but is
    // above the float limit of about 3.4e38, so it is refused.
    void Float(const char* key, float& field) {
        const Value* value = Find(key);
        if (!value) return;
        if (!value->is_number()) return Fail(key, "expected a number");
        const auto number = value->get<double>();
        if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max()) {
            return Fail(key, "expected a finite number");
        }
        field = static_cast<float>(number);
    }
    void Bool(const char* key, bool& field) {
        const Value* value = Find(key);
        if (!value) return;
        if (!value->is_boolean()) return Fail(key, "expected a boolean");
        field = value->get<bool>();
    }
    void String(const char* key, std::string& field) {
        const Value* value = Find(key);
        if (!value) return;
        if (!value->is_string()) return Fail(key, "expected a string");
        field = value->get<std::string>();
    }
    template <class E, std::size_t N>
    void Enum(const char* key, E& field, const Names<E, N>& names) {
        std::string name;
        // Separates a missing key, which keeps the default, from a present one. Without this the
        // empty name would go on to the table search and be reported as an unknown value.
        if (!Find(key)) return;
        String(key, name);
        // A value that is not a string has already been reported by String, and the name is still
        // empty then, so there is nothing to search for.
        if (!error.empty()) return;
        // The comparison is exact, case included: "Rare" gives ItemRarity::Rare, while "rare"
        // matches no row and ends in the error below.
        for (const auto& [text, value] : names) {
            if (name == text) {
                field = value;
                return;
            }
        }
        Fail(key, "unknown value \"" + name + "\"");
    }
    void Offset(const char* key, PixelOffset& field) {
        const Value* value = Find(key);
        if (!value) return;
        // The order of the tests matters: the elements may be read only once the value is known to
        // be an array of exactly two. [3, -2] is accepted, while [3], [3, 2, 1] and [3, 1.5] are
        // refused.
        if (!value->is_array() || value->size() != 2 || !(*value)[0].is_number_integer() ||
            !(*value)[1].is_number_integer()) {
            return Fail(key, "expected two integers");
        }
        field = {(*value)[0].get<int>(), (*value)[1].get<int>()};
    }
    // The entries of an array field of objects, or nothing when the key is missing.
    const Value* Array(const char* key) {
        const Value* value = Find(key);
        if (value && !value->is_array()) Fail(key, "expected an array");
        // A null result has two meanings, a missing list or an earlier error. Callers may treat
        // both as nothing to read, since Finish reports the error later.
        return error.empty() ? value : nullptr;
    }

    // Marks a key as used without reading it, for a key the caller has already handled. Otherwise
    // Finish would report it as unknown.
    void Known(const char* key) { used.insert(key); }

    void Fail(std::string_view key, std::string_view reason) {
        // Later errors are dropped, since after the first one the reads return early and a
        // follow-up message would only hide the cause.
        if (error.empty()) error = "field \"" + std::string(key) + "\": " + std::string(reason);
    }
    // The first error, or the first key that no read asked for.
    [[nodiscard]] std::string Finish() const {
        if (!error.empty()) return error;
        // Must run after all reads of the entry, because a key counts as known only once a read
        // has asked for it. This is what catches a misspelling: "Prise" instead of "Price" leaves
        // Price at its default, and the entry is refused with unknown field "Prise".
        for (const auto& item : entry.items()) {
            if (!used.contains(item.key())) return "unknown field \"" + item.key() + "\"";
        }
        return {};
    }

private:
    // The common gate of the reads. It notes the key before anything else, so that a key with a
    // null value is still known to Finish. After an error it returns null for every key, which
    // makes the remaining reads do nothing.
    const Value* Find(const char* key) {
        used.insert(key);
        if (!error.empty()) return nullptr;
        const auto found = entry.find(key);
        if (found == entry.end() || found->is_null()) return nullptr;
        return &*found;
    }

    const Value& entry;
    std::set<std::string, std::less<>> used;
    std::string error;
};

// Reads the fields shared by all item kinds. It returns no result: problems are stored in the
// reader and come out of its Finish. That is why the early returns in the list loop may skip the
// checks at the end, as the item is already refused by then.
void ReadBase(EntryReader& reader, ItemSO& item, const References& references) {
    reader.String("assetName", item.assetName);
    reader.Bool("IsConsumable", item.IsConsumable);
    reader.Bool("IsStackable", item.IsStackable);
    reader.Int("MaxStackSize", item.MaxStackSize);
    reader.String("Name", item.Name);
    reader.Enum("Rarity", item.Rarity, RarityNames);
    reader.String("Description", item.Description);
    reader.Float("magnetRange", item.magnetRange);
    reader.Float("magnetSpeed", item.magnetSpeed);
    reader.Int("ItemID", item.ItemID);
    reader.Int("Price", item.Price);
    reader.String("SlotSprite", item.SlotSprite);
    reader.String("DropSprite", item.DropSprite);
    if (const Value* list = reader.Array("DefaultParametersList")) {
        for (const Value& record : *list) {
            // Each record gets a reader of its own, so its keys are checked apart from those of
            // the item. An error is passed outwards with both names, such as field
            // "DefaultParametersList": field "value": expected a number.
            EntryReader recordReader(record);
            std::string name;
            ItemParameter parameter;
            if (!record.is_object()) return reader.Fail("DefaultParametersList", "expected objects");
            recordReader.String("itemParameter", name);
            recordReader.Float("value", parameter.value);
            if (std::string error = recordReader.Finish(); !error.empty()) {
                return reader.Fail("DefaultParametersList", error);
            }
            // A record without "itemParameter" arrives here with an empty name. ReadParameters
            // refuses empty names, so the lookup fails and the item is skipped.
            const auto found = references.parameters.find(name);
            if (found == references.parameters.end()) {
                return reader.Fail("DefaultParametersList", "unknown parameter \"" + name + "\"");
            }
            parameter.itemParameter = found->second;
            item.DefaultParametersList.push_back(std::move(parameter));
        }
    }
    // Tests the final value rather than the JSON, so a default that breaks the rule is refused as
    // well when the key is missing. With ItemID 0 the message is field "ItemID": must be above 0,
    // unless an earlier error is already stored.
    if (item.ItemID <= 0) reader.Fail("ItemID", "must be above 0");
    if (item.MaxStackSize < 1) reader.Fail("MaxStackSize", "must be at least 1");
}

// The part shared by armor, boots, helmets, shields and weapons. Each of their ReadFields
// overloads calls it first and then adds its own fields. The equipment type comes from the entry's
// "equipmentType" and is not derived from its "type".
void ReadEquippable(EntryReader& reader, EquippableItemSO& item) {
    reader.String("actionSFX", item.actionSFX);
    reader.Enum("equipmentType", item.equipmentType, EquipmentTypeNames);
    reader.String("spriteLeft", item.spriteLeft);
    reader.String("spriteRight", item.spriteRight);
    reader.String("spriteLeftAttack", item.spriteLeftAttack);
    reader.String("spriteRightAttack", item.spriteRightAttack);
    reader.Offset("offsetLeftPx", item.offsetLeftPx);
    reader.Offset("offsetRightPx", item.offsetRightPx);
}

// ReadFields is chosen by overload from the exact item type in ReadItem. A field that is added to
// an item class must be read in its overload too, or a catalogue entry that uses it is refused for
// an unknown field.
void ReadFields(EntryReader& reader, ArmorItemSO& item, const References&) {
    ReadEquippable(reader, item);
    reader.Int("defense", item.defense);
    reader.Int("speed", item.speed);
    reader.Float("thorns", item.thorns);
}

void ReadFields(EntryReader& reader, BootsItemSO& item, const References&) {
    ReadEquippable(reader, item);
    reader.Int("defense", item.defense);
    reader.Int("speed", item.speed);
}

void ReadFields(EntryReader& reader, HelmetItemSO& item, const References&) {
    ReadEquippable(reader, item);
    reader.Int("defense", item.defense);
    reader.Int("techBonus", item.techBonus);
}

void ReadFields(EntryReader& reader, ShieldItemSO& item, const References&) {
    ReadEquippable(reader, item);
    reader.Int("defense", item.defense);
}

void ReadFields(EntryReader& reader, WeaponItemSO& item, const References&) {
    ReadEquippable(reader, item);
    reader.Int("damage", item.damage);
    reader.Float("critChanceBonus", item.critChanceBonus);
    reader.Float("attackCooldown", item.attackCooldown);
    reader.Enum("weaponType", item.weaponType, WeaponTypeNames);
    reader.Bool("twoHanded", item.twoHanded);
    reader.String("projectilePrefab", item.projectilePrefab);
    reader.Float("projectileSpeed", item.projectileSpeed);
    reader.Float("selfDestructionDistance", item.selfDestructionDistance);
    reader.Enum("firePointType", item.firePointType, FirePointNames);
    reader.Enum("effect", item.effect, EffectNames);
    reader.Float("effectPower", item.effectPower);
}

// The one overload here that uses the references. Every record must name a modifier that
// ReadModifiers accepted, so one skipped modifier also causes the items that refer to it to be
// skipped.
void ReadFields(EntryReader& reader, EdibleItemSO& item, const References& references) {
    reader.String("actionSFXClip", item.actionSFXClip);
    const Value* list = reader.Array("modifiersData");
    if (!list) return;
    for (const Value& record : *list) {
        if (!record.is_object()) return reader.Fail("modifiersData", "expected objects");
        EntryReader recordReader(record);
        std::string name;
        ModifierData data;
        recordReader.String("statModifier", name);
        recordReader.Int("value", data.value);
        if (std::string error = recordReader.Finish(); !error.empty()) return reader.Fail("modifiersData", error);
        const auto found = references.modifiers.find(name);
        if (found == references.modifiers.end()) {
            return reader.Fail("modifiersData", "unknown modifier \"" + name + "\"");
        }
        // The modifier is shared: two foods that name the same one point to the same object, and
        // only the value belongs to the record.
        data.statModifier = found->second;
        item.modifiersData.push_back(std::move(data));
    }
}

void ReadFields(EntryReader& reader, BombItemSO& item, const References&) {
    reader.Int("damage", item.damage);
    reader.Float("radius", item.radius);
    reader.Float("fuse", item.fuse);
}

void ReadFields(EntryReader& reader, TurretItemSO& item, const References&) {
    reader.String("PlaceableSprite", item.PlaceableSprite);
    reader.String("turretPrefab", item.turretPrefab);
}

void ReadFields(EntryReader& reader, CosmeticItemSO& item, const References&) {
    reader.Enum("kind", item.kind, CosmeticKindNames);
    reader.Int("index", item.index);
    reader.String("info", item.info);
}

void ReadFields(EntryReader& reader, MaterialItemSO& item, const References&) { reader.String("info", item.info); }

// Plain items have nothing beyond the base fields. Overload resolution prefers an exact match, so
// this one does not take over the kinds above. A new item class without its own overload would
// compile and land in that of a base class, and its own fields would be refused as unknown.
void ReadFields(EntryReader&, ItemSO&, const References&) {}

// Builds one item of kind T. The item is filled in place and handed out only if the reader ends
// without an error, so a half-read item never leaves this function. Exactly one part of the result
// is set: the item, or the error text.
template <class T>
std::pair<ItemPtr, std::string> ReadItem(const Value& entry, const References& references,
                                         const MaterialRecipeLookup& recipeFor) {
    auto item = std::make_shared<T>();
    EntryReader reader(entry);
    // Parse has already read "type" to choose T.
    reader.Known("type");
    ReadBase(reader, *item, references);
    ReadFields(reader, *item, references);
    // The recipe lookup is set by code and has no JSON key. The test must be made at compile time,
    // since the member is accessed through T and the other kinds need not have it.
    if constexpr (std::is_same_v<T, MaterialItemSO>) item->recipeFor = recipeFor;
    std::string error = reader.Finish();
    if (!error.empty()) return {nullptr, std::move(error)};
    return {std::move(item), {}};
}

// Maps the entry's "type" to the class to build. The names are matched exactly, and a new kind
// needs a line here as well as its ReadFields overload.
std::pair<ItemPtr, std::string> ReadItemOfType(std::string_view type, const Value& entry, const References& references,
                                               const MaterialRecipeLookup& recipeFor) {
    if (type == "Item") return ReadItem<ItemSO>(entry, references, recipeFor);
    if (type == "Armor") return ReadItem<ArmorItemSO>(entry, references, recipeFor);
    if (type == "Boots") return ReadItem<BootsItemSO>(entry, references, recipeFor);
    if (type == "Helmet") return ReadItem<HelmetItemSO>(entry, references, recipeFor);
    if (type == "Shield") return ReadItem<ShieldItemSO>(entry, references, recipeFor);
    if (type == "Weapon") return ReadItem<WeaponItemSO>(entry, references, recipeFor);
    if (type == "Edible") return ReadItem<EdibleItemSO>(entry, references, recipeFor);
    if (type == "Bomb") return ReadItem<BombItemSO>(entry, references, recipeFor);
    if (type == "Turret") return ReadItem<TurretItemSO>(entry, references, recipeFor);
    if (type == "Cosmetic") return ReadItem<CosmeticItemSO>(entry, references, recipeFor);
    if (type == "Material") return ReadItem<MaterialItemSO>(entry, references, recipeFor);
    return {nullptr, "unknown type \"" + std::string(type) + "\""};
}

void ReadParameters(const Value& list, std::string_view path, References& references) {
    for (std::size_t index = 0; index < list.size(); ++index) {
        const Value& entry = list[index];
        auto parameter = std::make_shared<ItemParameterSO>();
        std::string name;
        // An entry that is no object must not reach the reader, so the error text is set up front
        // and decides whether the fields are read at all.
        std::string error = entry.is_object() ? std::string() : "expected an object";
        if (error.empty()) {
            EntryReader reader(entry);
            reader.String("name", name);
            reader.String("parameterName", parameter->parameterName);
            error = reader.Finish();
            if (error.empty() && name.empty()) error = "field \"name\": missing";
        }
        if (!error.empty()) {
            engine::log::Warn(LogTag, "skipped parameter {} in {}: {}", index, path, error);
            continue;
        }
        references.parameters.emplace(name, std::move(parameter));
    }
}

// Returns null and sets error when the entry is bad. The kind is created halfway through, because
// the allowed keys depend on the type: "duration" is read for "Buff" alone, so on a "Health" entry
// it ends as an unknown field.
std::shared_ptr<const CharacterStatModifierSO> ReadModifier(const Value& entry, std::string& error) {
    EntryReader reader(entry);
    std::string name;
    std::string type;
    reader.String("name", name);
    reader.String("type", type);
    std::shared_ptr<CharacterStatModifierSO> modifier;
    if (type == "Health") {
        modifier = std::make_shared<CharacterStatHealthModifierSO>();
    } else if (type == "Buff") {
        auto buff = std::make_shared<CharacterStatBuffModifierSO>();
        reader.Enum("kind", buff->kind, BuffKindNames);
        reader.Float("duration", buff->duration);
        modifier = buff;
    } else {
        // Also reached when "type" is missing, with an empty name in the message. If "type" was
        // not a string, the earlier error stays. Either way an error is stored, so the function
        // returns before the null modifier is used below.
        reader.Fail("type", "unknown value \"" + type + "\"");
    }
    error = reader.Finish();
    if (error.empty() && name.empty()) error = "field \"name\": missing";
    if (!error.empty()) return nullptr;
    modifier->assetName = name;
    return modifier;
}

void ReadModifiers(const Value& list, std::string_view path, References& references) {
    for (std::size_t index = 0; index < list.size(); ++index) {
        std::string error = list[index].is_object() ? std::string() : "expected an object";
        std::shared_ptr<const CharacterStatModifierSO> modifier;
        if (error.empty()) modifier = ReadModifier(list[index], error);
        if (!modifier) {
            engine::log::Warn(LogTag, "skipped modifier {} in {}: {}", index, path, error);
            continue;
        }
        references.modifiers.emplace(modifier->assetName, modifier);
    }
}

// Finds a top-level list. A missing key is accepted silently, while any other value than an array,
// null included, gives a warning. In both cases the rest of the catalogue is still read.
const Value* ListOf(const Value& root, const char* key, std::string_view path) {
    const auto found = root.find(key);
    if (found == root.end()) return nullptr;
    if (!found->is_array()) {
        engine::log::Warn(LogTag, "ignored \"{}\" in {}: expected an array", key, path);
        return nullptr;
    }
    return &*found;
}

}  // namespace

std::vector<ItemPtr> ItemCatalogue::Parse(std::string_view text, std::string_view path,
                                          const MaterialRecipeLookup& recipeFor) {
    const engine::json::ParsedText parsed = engine::json::Parse(text);
    // Without an object at the top nothing can be read, so the result is empty after one warning.
    // Errors further down cost just their own entry.
    if (!parsed.error.empty() || !parsed.value.is_object()) {
        engine::log::Warn(LogTag, "unreadable item catalogue {}: {}", path,
                          parsed.error.empty() ? "expected a JSON object" : parsed.error);
        return {};
    }
    References references;
    // Both lists must be read before the items, whatever their order in the text, since ReadItem
    // resolves names at once and refuses those it does not find.
    if (const Value* list = ListOf(parsed.value, "parameters", path)) ReadParameters(*list, path, references);
    if (const Value* list = ListOf(parsed.value, "modifiers", path)) ReadModifiers(*list, path, references);
    std::vector<ItemPtr> items;
    const Value* list = ListOf(parsed.value, "items", path);
    if (!list) return items;
    for (std::size_t index = 0; index < list->size(); ++index) {
        const Value& entry = (*list)[index];
        const auto type = entry.is_object() ? entry.find("type") : entry.end();
        // The object test comes first because the iterator means something only for an object, and
        // the string test guards the conversion on the next line.
        const bool hasType = entry.is_object() && type != entry.end() && type->is_string();
        auto [item, error] = hasType ? ReadItemOfType(type->get<std::string>(), entry, references, recipeFor)
                                     : std::pair<ItemPtr, std::string>{nullptr, "missing \"type\""};
        if (!item) {
            engine::log::Warn(LogTag, "skipped item {} in {}: {}", index, path, error);
            continue;
        }
        // Keeps the order of the text, which the item database relies on when two entries share an
        // id and the first one wins.
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace game
