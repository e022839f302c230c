// Encoding plus decoding of synchronised state, each against a plain memcpy of the same number of
// bytes (counter x_memcpy: how many memcpys one encode plus decode costs):
//   FullStateFixed     a full state of twelve fixed-width values (ints, floats, bools, bytes)
//   FullStateWithText  the same twelve plus a ten-character name (thirteen values)
//   TextField          the name alone, to state the text's share separately
//   Delta              a three-value delta (dirty mask, two ints, a float)
// And the arguments of a remote call (bool, int, float) written and read through the per-type
// table against the same values written directly (counter x_direct).

#include "net/wire/Wire.hpp"
#include "net/wire/WireTypes.hpp"

#include <benchmark/benchmark.h>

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

double MemcpyNanoseconds(std::size_t bytes) {
    constexpr int Rounds = 1 << 20;
    std::vector<char> from(bytes, 'x');
    std::vector<char> to(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / Rounds;
}

template <class Record>
void EncodeDecode(benchmark::State& state) {
    Record source;
    net::NetworkWriter writer;
    Record target;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The values and the bytes go through memory, as they do in a server, not through
        // constants the compiler folds away.
        benchmark::DoNotOptimize(source);
        writer.Reset();
        net::Write(writer, source);
        benchmark::ClobberMemory();
        net::NetworkReader reader(writer.Data());
        benchmark::DoNotOptimize(net::Read(reader, target));
        benchmark::DoNotOptimize(target);
        bytes = writer.Size();
    }
    const double perOperation =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["x_memcpy"] = perOperation / MemcpyNanoseconds(bytes);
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
