// Encoding and decoding of synchronised state against a plain memcpy of the same number of bytes
// (counters encode_x_memcpy and decode_x_memcpy: how many memcpys one encode or one decode costs;
// x_memcpy: one encode plus one decode):
//   FullStateFixed     a full state of twelve fixed-width values (ints, floats, bools, bytes)
//   FullStateWithText  the same twelve plus a ten-character name (thirteen values)
//   TextField          the name alone, to state the text's share separately
//   Delta              a three-value delta (dirty mask, two ints, a float)
// And the arguments of a remote call (bool, int, float) written and read through the per-type
// table against the same values written directly (counter x_direct).

#include "net/wire/Wire.hpp"
#include "net/wire/WireTypes.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FixedState {
    std::int32_t health = 87;
    std::int32_t maxHealth = 100;
    std::int32_t gold = 2450;
    std::int32_t kills = 3;
    float speed = 4.5f;
    float aimAngle = 1.25f;
    float stamina = 0.75f;
    bool isReady = true;
    bool isAlive = true;
    std::uint8_t team = 1;
    std::uint32_t ownerNetId = 4711;
    std::int32_t selectedMode = 2;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(health) && stream.Value(maxHealth) && stream.Value(gold) && stream.Value(kills) &&
               stream.Finite(speed) && stream.Finite(aimAngle) && stream.Finite(stamina) && stream.Value(isReady) &&
               stream.Value(isAlive) && stream.Value(team) && stream.Value(ownerNetId) && stream.Value(selectedMode);
    }
};

struct StateWithText {
    std::int32_t health = 87;
    std::int32_t maxHealth = 100;
    std::int32_t gold = 2450;
    std::int32_t kills = 3;
    float speed = 4.5f;
    float aimAngle = 1.25f;
    float stamina = 0.75f;
    bool isReady = true;
    bool isAlive = true;
    std::string playerName = "Player1234";
    std::uint8_t team = 1;
    std::uint32_t ownerNetId = 4711;
    std::int32_t selectedMode = 2;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(health) && stream.Value(maxHealth) && stream.Value(gold) && stream.Value(kills) &&
               stream.Finite(speed) && stream.Finite(aimAngle) && stream.Finite(stamina) && stream.Value(isReady) &&
               stream.Value(isAlive) && stream.Value(playerName) && stream.Value(team) && stream.Value(ownerNetId) &&
               stream.Value(selectedMode);
    }
};

struct TextField {
    std::string playerName = "Player1234";

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(playerName);
    }
};

// Dirty mask then the dirty values, as a delta of health, aimAngle and gold.
struct Delta {
    std::uint64_t dirtyMask = 0b100101;
    std::int32_t health = 80;
    std::int32_t gold = 2500;
    float aimAngle = 1.5f;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(dirtyMask) && stream.Value(health) && stream.Value(gold) && stream.Finite(aimAngle);
    }
};

/// One record's three ways through memory: encoded, decoded from its own bytes, and those bytes
/// copied by a plain memcpy. The values and bytes go through memory, as they do in a server, not
/// through constants the compiler folds away.
template <class Record>
class Codec {
public:
    Codec() {
        Encode();
        copy.resize(writer.Size());
    }
    void Encode() {
        benchmark::DoNotOptimize(source);
        writer.Reset();
        net::Write(writer, source);
        benchmark::ClobberMemory();
    }
    void Decode() {
        net::NetworkReader reader(writer.Data());
        benchmark::DoNotOptimize(net::Read(reader, target));
        benchmark::DoNotOptimize(target);
    }
    void Copy() {
        std::size_t bytes = writer.Size();
        benchmark::DoNotOptimize(bytes);
        std::memcpy(copy.data(), writer.Data().data(), bytes);
        benchmark::ClobberMemory();
    }
    [[nodiscard]] std::size_t Bytes() const { return writer.Size(); }

private:
    Record source;
    Record target;
    net::NetworkWriter writer;
    std::vector<std::byte> copy;
};

template <class Work>
double BatchNanoseconds(Work work) {
    constexpr int Repeats = 2048;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Repeats; ++i) work();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / Repeats;
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

/// Each ratio to memcpy is the median over rounds, each round timing a batch of memcpys and then
/// a batch of the same record's work side by side: a neighbour's load or a change of clock
/// between rounds moves both halves of a round alike, which timing each alone in its own run
/// does not.
template <class Record>
void ReportRatios(benchmark::State& state, Codec<Record>& codec) {
    constexpr int Rounds = 61;
    std::vector<double> encode;
    std::vector<double> decode;
    std::vector<double> roundTrip;
    for (int round = 0; round < Rounds; ++round) {
        const double copy = BatchNanoseconds([&] { codec.Copy(); });
        encode.push_back(BatchNanoseconds([&] { codec.Encode(); }) / copy);
        decode.push_back(BatchNanoseconds([&] { codec.Decode(); }) / copy);
        roundTrip.push_back(BatchNanoseconds([&] {
                                codec.Encode();
                                codec.Decode();
                            }) /
                            copy);
    }
    state.counters["bytes"] = static_cast<double>(codec.Bytes());
    state.counters["encode_x_memcpy"] = Median(encode);
    state.counters["decode_x_memcpy"] = Median(decode);
    state.counters["x_memcpy"] = Median(roundTrip);
}

template <class Record>
void EncodeDecode(benchmark::State& state) {
    Codec<Record> codec;
    for (auto _ : state) {
        codec.Encode();
        codec.Decode();
    }
    state.SetItemsProcessed(state.iterations());
    ReportRatios(state, codec);
}

void FullStateFixed(benchmark::State& state) {
    EncodeDecode<FixedState>(state);
}
void FullStateWithText(benchmark::State& state) {
    EncodeDecode<StateWithText>(state);
}
void TextOnly(benchmark::State& state) {
    EncodeDecode<TextField>(state);
}
void DeltaEncodeDecode(benchmark::State& state) {
    EncodeDecode<Delta>(state);
}

double directCallNanoseconds = 0.0;

template <class Body>
double TimeCallArguments(benchmark::State& state, Body body) {
    net::NetworkWriter writer;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        writer.Reset();
        body(writer);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}

void CallArgumentsDirect(benchmark::State& state) {
    bool ready = false;
    std::int32_t mode = 0;
    float aim = 0.0f;
    bool sentReady = true;
    std::int32_t sentMode = 2;
    float sentAim = 1.25f;
    directCallNanoseconds = TimeCallArguments(state, [&](net::NetworkWriter& writer) {
        benchmark::DoNotOptimize(sentReady);
        benchmark::DoNotOptimize(sentMode);
        benchmark::DoNotOptimize(sentAim);
        (void)(net::Write(writer, sentReady) && net::Write(writer, sentMode) && net::Write(writer, sentAim));
        benchmark::ClobberMemory();
        net::NetworkReader reader(writer.Data());
        benchmark::DoNotOptimize(net::Read(reader, ready) && net::Read(reader, mode) && net::Read(reader, aim));
        benchmark::DoNotOptimize(ready);
        benchmark::DoNotOptimize(mode);
        benchmark::DoNotOptimize(aim);
    });
}

void CallArgumentsThroughTable(benchmark::State& state) {
    const net::WireTypes types;
    bool ready = false;
    std::int32_t mode = 0;
    float aim = 0.0f;
    bool sentReady = true;
    std::int32_t sentMode = 2;
    float sentAim = 1.25f;
    const double perCall = TimeCallArguments(state, [&](net::NetworkWriter& writer) {
        benchmark::DoNotOptimize(sentReady);
        benchmark::DoNotOptimize(sentMode);
        benchmark::DoNotOptimize(sentAim);
        (void)(types.Write(writer, sentReady) && types.Write(writer, sentMode) && types.Write(writer, sentAim));
        benchmark::ClobberMemory();
        net::NetworkReader reader(writer.Data());
        benchmark::DoNotOptimize(types.Read(reader, ready) && types.Read(reader, mode) && types.Read(reader, aim));
        benchmark::DoNotOptimize(ready);
        benchmark::DoNotOptimize(mode);
        benchmark::DoNotOptimize(aim);
    });
    state.counters["ns"] = perCall;
    if (directCallNanoseconds > 0.0) state.counters["x_direct"] = perCall / directCallNanoseconds;
}

}  // namespace

BENCHMARK(FullStateFixed);
BENCHMARK(FullStateWithText);
BENCHMARK(TextOnly);
BENCHMARK(DeltaEncodeDecode);
BENCHMARK(CallArgumentsDirect);
BENCHMARK(CallArgumentsThroughTable);
BENCHMARK_MAIN();
