// What the synthesised sounds cost on the main thread: the start-up banks of event and monster
// sounds, each ending jingle and each tavern song (built on first use, during play), and the
// fireplace loop (built when the tavern ambience starts).
#include "engine/audio/AudioClip.hpp"

#include "game/audio/EndingMusic.hpp"
#include "game/audio/EventSounds.hpp"
#include "game/audio/MonsterSounds.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/audio/TavernSongs.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using game::SoundCache;

// Times clip builders by calling them inside the benchmark loop and keeping the latest result. The
// start-up set is timed as one batch, while OneClip times a single builder. Both hand their final
// clips to Report after the loop, so the counters describe the size of one batch and not the sum
// over the iterations.
std::vector<SoundCache::ClipPtr> StartupBanks() {
    using game::EventSounds;
    using game::MonsterSounds;
    return {EventSounds::EventAlert(),     EventSounds::MonsterRise(1), EventSounds::MonsterRise(2),
            EventSounds::Jingle(1),        EventSounds::Jingle(2),      EventSounds::Jingle(3),
            EventSounds::TreasureEscape(), EventSounds::FireflyBloom(), EventSounds::FogWhoosh(),
            EventSounds::WolfHowl(),       EventSounds::CraftDone(),    EventSounds::ShrineBless(),
            EventSounds::WardBlock(1),     EventSounds::WardBlock(2),   EventSounds::FireOut(),
            MonsterSounds::Screech(1),     MonsterSounds::Screech(2),   MonsterSounds::Splat(1),
            MonsterSounds::Splat(2),       MonsterSounds::Splat(3),     MonsterSounds::Growl(1),
            MonsterSounds::ChestOpen()};
}

// Dividing by SynthRate takes every clip to be built at that rate: two clips of SynthRate frames
// each give 2.0 seconds. The pointers must not be null; an empty list gives zero for both
// counters.
void Report(benchmark::State& state, const std::vector<SoundCache::ClipPtr>& clips) {
    std::size_t samples = 0;
    for (const auto& clip : clips) samples += clip->Frames();
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["audio_seconds"] = static_cast<double>(samples) / engine::audio::AudioClip::SynthRate;
}

void StartupSoundBanks(benchmark::State& state) {
    // Kept outside the loop so the last batch is still there for Report. Each assignment also lets
    // go of the previous batch inside the timed region.
    std::vector<SoundCache::ClipPtr> clips;
    for (auto _ : state) {
        clips = StartupBanks();
        benchmark::DoNotOptimize(clips);
    }
    Report(state, clips);
}

// The builder is a template argument, so each registration below gets its own benchmark function.
// It must take no arguments and return a ClipPtr.
template <SoundCache::ClipPtr (*Build)()>
void OneClip(benchmark::State& state) {
    SoundCache::ClipPtr clip;
    for (auto _ : state) {
        clip = Build();
        benchmark::DoNotOptimize(clip);
    }
    Report(state, {clip});
}

}  // namespace

BENCHMARK(StartupSoundBanks)->Unit(benchmark::kMillisecond);
// Name replaces the template instantiation as the label in the results.
BENCHMARK(OneClip<&game::EndingMusic::MakeVictory>)->Name("VictoryJingle")->Unit(benchmark::kMillisecond);
BENCHMARK(OneClip<&game::EndingMusic::MakeDefeat>)->Name("DefeatJingle")->Unit(benchmark::kMillisecond);
BENCHMARK(OneClip<&game::TavernSongs::MakeMystic>)->Name("MysticSong")->Unit(benchmark::kMillisecond);
BENCHMARK(OneClip<&game::TavernSongs::MakeForest>)->Name("ForestSong")->Unit(benchmark::kMillisecond);
BENCHMARK(OneClip<&game::TavernAmbience::MakeFireLoop>)->Name("FireLoop")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
