/*
 * Describes short sounds as lists of tone and noise voices, renders each list to a clip and
 * registers it under the sound's name. Small helpers build the voices, MakeRecipes holds the
 * table, and Recipes keeps the one built copy that Register walks. Only the recipes are kept here,
 * not the clips, so each call of Register synthesises them again for the World it is given.
 */
#include "game/audio/BuiltinSounds.hpp"

#include "engine/audio/AudioClip.hpp"

#include "game/audio/GameAudio.hpp"

#include <memory>

namespace game {

namespace {

using W = SynthWave;

// Fills SynthVoice by position, so the argument order must follow its fields; the low-pass and
// seed keep their defaults. Equal frequencies hold one pitch, different ones make it glide.
SynthVoice Tone(W wave, float start, float duration, float fromHz, float toHz, float amplitude, float decay) {
    return {wave, start, duration, fromHz, toHz, amplitude, decay};
}

// The two zeros fill the pitch fields, which must be passed to reach the low-pass and seed behind
// them. Each noise voice in the table has its own seed, from 11 to 23.
SynthVoice Noise(float start, float duration, float amplitude, float lowpass, float decay, std::uint32_t seed) {
    return {W::Noise, start, duration, 0.0f, 0.0f, amplitude, decay, lowpass, seed};
}

/// Notes one after another, each `step` seconds long.
std::vector<SynthVoice> Arpeggio(W wave, std::initializer_list<float> notesHz, float step, float amplitude,
                                 float decay) {
    std::vector<SynthVoice> voices;
    float start = 0.0f;
    for (float hz : notesHz) {
        // A note lasts 1.6 steps and so overlaps the next: with a step of 0.1 the first sounds
        // until 0.16 while the second starts at 0.1.
        voices.push_back(Tone(wave, start, step * 1.6f, hz, hz, amplitude, decay));
        start += step;
    }
    return voices;
}

// The added voices keep their own start times and are not shifted behind the others. In "victory"
// three notes 0.1 apart are followed by a chord that starts at 0.3 for that reason.
std::vector<SynthVoice> With(std::vector<SynthVoice> voices, std::initializer_list<SynthVoice> more) {
    voices.insert(voices.end(), more);
    return voices;
}

// An entry reads name, length in seconds, gain and voices. The length is not derived from the
// voices, so check it when changing a step or adding a note: the fourth note of "level_up" starts
// at 3 × 0.09 = 0.27 and lasts 0.144, ending at 0.414 of 0.6 seconds. Names are string views, so
// they must stay literals or other text that outlives the table.
std::vector<SoundRecipe> MakeRecipes() {
    return {
        {"ui_open",
         0.12f,
         0.5f,
         {Tone(W::Square, 0, 0.05f, 660, 660, 0.3f, 0.05f), Tone(W::Square, 0.05f, 0.07f, 880, 880, 0.3f, 0.05f)}},
        {"ui_close",
         0.12f,
         0.5f,
         {Tone(W::Square, 0, 0.05f, 880, 880, 0.3f, 0.05f), Tone(W::Square, 0.05f, 0.07f, 660, 660, 0.3f, 0.05f)}},
        {"inv_close",
         0.14f,
         0.5f,
         {Noise(0, 0.05f, 0.4f, 0.3f, 0.02f, 11), Tone(W::Triangle, 0, 0.14f, 520, 340, 0.5f, 0.06f)}},
        {"equip",
         0.25f,
         0.6f,
         {Noise(0, 0.03f, 0.5f, 0.8f, 0.01f, 12), Tone(W::Square, 0, 0.06f, 1200, 1100, 0.25f, 0.03f),
          Tone(W::Sine, 0.02f, 0.23f, 1800, 1800, 0.4f, 0.08f)}},
        {"swing",
         0.2f,
         0.6f,
         {Noise(0, 0.2f, 0.8f, 0.25f, 0.07f, 13), Tone(W::Sine, 0, 0.15f, 400, 200, 0.15f, 0.05f)}},
        {"hit", 0.14f, 0.7f, {Noise(0, 0.08f, 0.8f, 0.4f, 0.025f, 14), Tone(W::Sine, 0, 0.14f, 180, 90, 0.6f, 0.05f)}},
        {"crit",
         0.22f,
         0.8f,
         {Noise(0, 0.1f, 0.9f, 0.6f, 0.03f, 15), Tone(W::Sine, 0, 0.14f, 200, 90, 0.6f, 0.05f),
          Tone(W::Square, 0.02f, 0.2f, 1400, 900, 0.3f, 0.06f)}},
        {"miss",
         0.15f,
         0.4f,
         {Noise(0, 0.15f, 0.5f, 0.15f, 0.05f, 16), Tone(W::Sine, 0, 0.12f, 320, 240, 0.2f, 0.05f)}},
        {"heal", 0.4f, 0.5f, Arpeggio(W::Sine, {523.25f, 659.25f, 783.99f}, 0.08f, 0.4f, 0.12f)},
        {"hurt",
         0.2f,
         0.7f,
         {Tone(W::Square, 0, 0.18f, 320, 140, 0.4f, 0.07f), Noise(0, 0.06f, 0.5f, 0.5f, 0.02f, 17)}},
        {"death", 0.7f, 0.7f, {Tone(W::Square, 0, 0.65f, 420, 70, 0.4f, 0.3f), Noise(0, 0.3f, 0.3f, 0.1f, 0.15f, 18)}},
        {"dodge",
         0.18f,
         0.5f,
         {Noise(0, 0.18f, 0.7f, 0.6f, 0.06f, 19), Tone(W::Sine, 0, 0.12f, 500, 900, 0.15f, 0.05f)}},
        {"level_up", 0.6f, 0.7f, Arpeggio(W::Square, {523.25f, 659.25f, 783.99f, 1046.5f}, 0.09f, 0.25f, 0.15f)},
        {"skill_up", 0.3f, 0.6f, Arpeggio(W::Sine, {783.99f, 1174.66f}, 0.08f, 0.45f, 0.1f)},
        {"zone_alert", 0.5f, 0.7f, Arpeggio(W::Square, {880, 660, 880, 660}, 0.12f, 0.3f, 0.1f)},
        {"cyclops_stomp",
         0.6f,
         0.9f,
         {Noise(0, 0.6f, 1.0f, 0.03f, 0.2f, 20), Tone(W::Sine, 0, 0.5f, 60, 35, 0.8f, 0.2f)}},
        {"monster_alert",
         0.18f,
         0.6f,
         {Tone(W::Square, 0, 0.08f, 600, 900, 0.3f, 0.06f), Tone(W::Square, 0.08f, 0.1f, 900, 900, 0.3f, 0.06f)}},
        {"countdown_tick", 0.1f, 0.6f, {Tone(W::Sine, 0, 0.1f, 880, 880, 0.5f, 0.04f)}},
        {"countdown_go",
         0.4f,
         0.7f,
         {Tone(W::Square, 0, 0.4f, 1318.5f, 1318.5f, 0.3f, 0.2f),
          Tone(W::Sine, 0, 0.4f, 659.25f, 659.25f, 0.3f, 0.2f)}},
        {"victory", 1.0f, 0.7f,
         With(Arpeggio(W::Square, {523.25f, 659.25f, 783.99f}, 0.1f, 0.25f, 0.12f),
              {Tone(W::Square, 0.3f, 0.7f, 1046.5f, 1046.5f, 0.25f, 0.35f),
               Tone(W::Sine, 0.3f, 0.7f, 1318.5f, 1318.5f, 0.2f, 0.35f)})},
        {"gameover", 1.0f, 0.7f,
         With(Arpeggio(W::Square, {392.0f, 329.63f}, 0.22f, 0.3f, 0.2f),
              {Tone(W::Square, 0.44f, 0.55f, 261.63f, 246.94f, 0.3f, 0.3f)})},
        {"step", 0.06f, 0.5f, {Noise(0, 0.06f, 0.8f, 0.2f, 0.015f, 21)}},
        {"pickup_common", 0.12f, 0.5f, {Tone(W::Sine, 0, 0.12f, 987.77f, 1318.5f, 0.5f, 0.05f)}},
        {"pickup_rare", 0.22f, 0.6f, Arpeggio(W::Sine, {1046.5f, 1318.5f}, 0.07f, 0.45f, 0.07f)},
        {"pickup_epic", 0.3f, 0.65f, Arpeggio(W::Sine, {1046.5f, 1318.5f, 1567.98f}, 0.07f, 0.45f, 0.08f)},
        {"pickup_legendary", 0.5f, 0.7f,
         With(Arpeggio(W::Sine, {1046.5f, 1318.5f, 1567.98f, 2093.0f}, 0.07f, 0.45f, 0.1f),
              {Noise(0.2f, 0.3f, 0.2f, 0.9f, 0.12f, 22)})},
        {"place_turret",
         0.25f,
         0.7f,
         {Noise(0, 0.08f, 0.7f, 0.3f, 0.03f, 23), Tone(W::Square, 0, 0.06f, 220, 180, 0.3f, 0.03f),
          Tone(W::Square, 0.1f, 0.06f, 330, 330, 0.25f, 0.03f)}},
        {"place_healer",
         0.35f,
         0.6f,
         {Tone(W::Sine, 0, 0.3f, 659.25f, 880, 0.45f, 0.12f),
          Tone(W::Sine, 0.08f, 0.27f, 1318.5f, 1318.5f, 0.2f, 0.1f)}},
    };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<SoundRecipe>& BuiltinSounds::Recipes() {
    static const std::vector<SoundRecipe> recipes = MakeRecipes();
    return recipes;
}

void BuiltinSounds::Register(engine::World& world) {
    for (const SoundRecipe& recipe : Recipes()) {
        auto clip = SoundSynth::Make(std::string(recipe.name), recipe.seconds, recipe.gain, recipe.voices);
        // The cache takes a shared list of clips for a name; here the list holds a single clip.
        GameAudio::Register(world, recipe.name,
                            std::make_shared<const std::vector<SoundCache::ClipPtr>>(1, std::move(clip)));
    }
}

}  // namespace game
