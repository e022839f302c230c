// Encoding plus decoding of a 13-variable full state and of a three-value delta, each against a
// plain memcpy of the same number of bytes (counter x_memcpy: how many memcpys one costs).

#include "net/wire/Wire.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

struct FullState {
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
    const Record source;
    net::NetworkWriter writer;
    Record target;
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        writer.Reset();
        net::Write(writer, source);
        net::NetworkReader reader(writer.Data());
        benchmark::DoNotOptimize(net::Read(reader, target));
        bytes = writer.Size();
    }
    const double perOperation =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["x_memcpy"] = perOperation / MemcpyNanoseconds(bytes);
}

void FullStateEncodeDecode(benchmark::State& state) {
    EncodeDecode<FullState>(state);
}
void DeltaEncodeDecode(benchmark::State& state) {
    EncodeDecode<Delta>(state);
}

}  // namespace

BENCHMARK(FullStateEncodeDecode);
BENCHMARK(DeltaEncodeDecode);
BENCHMARK_MAIN();
