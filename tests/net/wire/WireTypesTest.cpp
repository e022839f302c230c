/*
 * Tests a table that finds the write and read routines for a value by its C++ type. Some types
 * work in a fresh table; others must first be given to Register, either with a name alone, which
 * selects the generic wire form, or with a pair of custom routines. Write and Read then look the
 * type up and run its routines on the caller's NetworkWriter or NetworkReader. The bytes carry no
 * type tag, so the reading side has to ask for the same types in the same order.
 */
#include "net/wire/WireTypes.hpp"

#include "engine/log/Log.hpp"
#include "net/wire/NetComponentRef.hpp"

#include <gtest/gtest.h>

namespace {

enum class SkillType { Attack = 0, Defense = 1, Speed = 2, Crit = 3, Tech = 4 };

struct Vector2 {
    float x = 0;
    float y = 0;
};

TEST(WireTypes, BuiltInsAndRegisteredTypesTravelByType) {
    // SkillType alone is registered; the component reference and the string rely on the built-in
    // entries.
    net::WireTypes types;
    types.Register<SkillType>("SkillType");
    net::NetworkWriter writer;
    EXPECT_TRUE(types.Write(writer, SkillType::Tech));
    EXPECT_TRUE(types.Write(writer, net::NetComponentRef{9, 1}));
    EXPECT_TRUE(types.Write(writer, std::string("hi")));

    net::NetworkReader reader(writer.Data());
    SkillType skill{};
    net::NetComponentRef ref;
    std::string text;
    EXPECT_TRUE(types.Read(reader, skill));
    EXPECT_TRUE(types.Read(reader, ref));
    EXPECT_TRUE(types.Read(reader, text));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(skill, SkillType::Tech);
    EXPECT_EQ(ref, (net::NetComponentRef{9, 1}));
    EXPECT_EQ(text, "hi");
}

TEST(WireTypes, CustomRoutinesReplaceTheGenericForm) {
    net::WireTypes types;
    // Both routines return the stream's own Ok, so a failure inside, such as a float that is not
    // finite, reaches the caller of Write or Read.
    types.Register<Vector2>(
        "Vector2",
        [](net::NetworkWriter& writer, const Vector2& value) {
            writer.WriteFloat(value.x);
            writer.WriteFloat(value.y);
            return writer.Ok();
        },
        [](net::NetworkReader& reader, Vector2& value) {
            value.x = reader.ReadFiniteFloat();
            value.y = reader.ReadFiniteFloat();
            return reader.Ok();
        });
    net::NetworkWriter writer;
    EXPECT_TRUE(types.Write(writer, Vector2{1.0f, 2.0f}));
    EXPECT_EQ(writer.Size(), 8u);
    net::NetworkReader reader(writer.Data());
    Vector2 value;
    EXPECT_TRUE(types.Read(reader, value));
    EXPECT_EQ(value.y, 2.0f);
    EXPECT_EQ(types.Name(typeid(Vector2)), "Vector2");
}

TEST(WireTypes, AnUnregisteredTypeFailsWithALogLine) {
    // Set up before the failing calls, so that it can catch their log lines.
    engine::log::CaptureSink sink;
    net::WireTypes types;
    net::NetworkWriter writer;
    EXPECT_FALSE(types.Write(writer, SkillType::Crit));
    // A refused write must leave the buffer as it was, without half a value in it.
    EXPECT_EQ(writer.Size(), 0u);
    const std::byte bytes[] = {std::byte{2}};
    net::NetworkReader reader(bytes);
    SkillType skill{};
    EXPECT_FALSE(types.Read(reader, skill));
    // The lookup failure also marks the reader as failed, so later reads from it can't pass
    // unnoticed. The write and the read log one line each, which makes 2.
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(sink.Count("no wire routines registered"), 2);
}

}  // namespace

namespace {

TEST(WireTypes, EachTableKeepsItsOwnEntries) {
    net::WireTypes generic;
    generic.Register<SkillType>("SkillType");
    net::WireTypes custom;
    custom.Register<SkillType>(
        "SkillType", [](net::NetworkWriter& writer, const SkillType&) { writer.WriteByte(0xAA); return writer.Ok(); },
        [](net::NetworkReader& reader, SkillType& value) {
            // Crit goes in, but this routine can return only Speed or Attack, which sets it
            // clearly apart from the generic form.
            value = reader.ReadByte() == 0xAA ? SkillType::Speed : SkillType::Attack;
            return reader.Ok();
        });
    const net::WireTypes builtInsOnly;

    net::NetworkWriter writer;
    EXPECT_TRUE(generic.Write(writer, SkillType::Crit));
    EXPECT_TRUE(custom.Write(writer, SkillType::Crit));
    // One byte from each table: the same value takes two forms because the entries belong to the
    // table and not to the type.
    EXPECT_EQ(writer.Size(), 2u);
    EXPECT_EQ(std::to_integer<int>(writer.Data()[0]), 6) << "the generic form: VarInt 3";
    EXPECT_EQ(std::to_integer<int>(writer.Data()[1]), 0xAA);
    EXPECT_FALSE(builtInsOnly.Has<SkillType>());

    // Registering by name alone also removes the custom pair, so the byte is 6 again and no longer
    // 0xAA.
    custom.Register<SkillType>("SkillType");
    net::NetworkWriter replaced;
    EXPECT_TRUE(custom.Write(replaced, SkillType::Crit));
    EXPECT_EQ(std::to_integer<int>(replaced.Data()[0]), 6) << "a later registration replaces the entry";
}

}  // namespace
