/*
 * Shows floating hit numbers and flying particles from two pools held by one component per World.
 * The static calls go through Get and end in Show, Spray or Ring, which fill a free pool entry or
 * add a new one; LateUpdate then moves and fades the live entries until their life runs out and
 * they are free again. A number is free when its active flag is off, a particle when its renderer
 * is disabled. Positions are kept unrounded in the entries, and a snapped copy goes to the object,
 * so slow movement is not lost to rounding.
 */
#include "game/combat/CombatFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/CombatKit.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/ui/PerfDebug.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {
namespace {

constexpr float PixelsPerUnit = 32.0f;
// Neighbouring glyphs share this many pixels, so their outlines run together instead of doubling.
constexpr int GlyphOverlap = 2;
constexpr float CritGrowSeconds = 0.08f;

engine::Vec2 Rotated(engine::Vec2 vector, float radians) {
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {vector.x * cosine - vector.y * sine, vector.x * sine + vector.y * cosine};
}

engine::Vec2 RandomUnit(engine::Random& random) {
    const float angle = random.Range(0.0f, 2.0f * engine::math::Pi);
    return {std::cos(angle), std::sin(angle)};
}

// An empty name stands for a character without a picture; Show leaves such characters out and
// closes the gap.
std::string GlyphName(char character) {
    if (character == '!') return "num_bang";
    if (character == '+') return "num_plus";
    if (character >= '0' && character <= '9') return std::string("num_") + character;
    return {};
}

}  // namespace

CombatFX* CombatFX::Get(engine::World& world) {
    if (LootKit::Headless(world)) return nullptr;
    Instance& instance = world.Service<Instance>();
    // Once the object is gone the handle yields null, and the next call makes a new component with
    // empty pools.
    if (CombatFX* existing = instance.fx.Get()) return existing;
    CombatFX& made = world.CreateObject("CombatFX").Add<CombatFX>();
    instance.fx = engine::Handle<CombatFX>(&made);
    return &made;
}

void CombatFX::ShowNumber(engine::World& world, engine::Vec2 position, std::string_view text, engine::Color color,
                          bool crit) {
    if (CombatFX* fx = Get(world)) fx->Show(position, text, color, crit);
}

void CombatFX::Sparks(engine::World& world, engine::Vec2 position, engine::Vec2 direction, int count,
                      engine::Color color) {
    if (CombatFX* fx = Get(world)) fx->Spray(position, direction, count, color);
}

void CombatFX::Puff(engine::World& world, engine::Vec2 position, int count, engine::Color dustColor) {
    if (CombatFX* fx = Get(world)) fx->Ring(position, count, dustColor);
}

void CombatFX::Show(engine::Vec2 position, std::string_view text, engine::Color color, bool crit) {
    // A reference into the vector: it holds as long as nothing adds to numbers, which is the case
    // for the rest of this method.
    Number& number = FreeNumber();
    spritesScratch.clear();
    // The word is one ready sprite, since the letters have no glyphs of their own.
    if (text == "MISS") {
        if (engine::SpritePtr miss = MissSprite()) spritesScratch.push_back(std::move(miss));
    } else {
        for (const char character : text)
            if (engine::SpritePtr glyph = Glyph(character)) spritesScratch.push_back(std::move(glyph));
    }
    LayOut(number, spritesScratch);
    engine::Random& random = GetWorld().random;
    number.pos = position;
    // A small sideways drift keeps numbers shown at the same spot from covering each other
    // exactly. A critical hit starts faster and so climbs higher.
    number.vel = {random.Range(-0.6f, 0.6f), crit ? 3.2f : 2.6f};
    number.age = 0.0f;
    number.life = crit ? 1.0f : 0.75f;
    number.color = color;
    number.crit = crit;
    number.active = true;
    number.root->SetActive(true);
    // A step of zero time sets position, scale and colour right away, so a reused entry does not
    // appear with the state of its last use.
    UpdateNumber(number, 0.0f);
}

CombatFX::Number& CombatFX::FreeNumber() {
    for (Number& number : numbers)
        if (!number.active) return number;
    Number& made = numbers.emplace_back();
    made.root = &GetWorld().CreateObject("HitNumber", &GetObject());
    return made;
}

void CombatFX::LayOut(Number& number, const std::vector<engine::SpritePtr>& sprites) {
    // Renderers are added up to the longest text this entry has shown and are kept for later use.
    while (number.glyphs.size() < sprites.size()) {
        auto& glyph = GetWorld().CreateObject("Glyph", number.root).Add<engine::SpriteRenderer>();
        glyph.SetSortingLayerName("Effects");
        number.glyphs.push_back(&glyph);
    }
    int total = 0;
    for (const engine::SpritePtr& sprite : sprites) total += static_cast<int>(sprite->rect.width) - GlyphOverlap;
    // The overlap was subtracted once too often, for the last glyph, so it is added back before
    // halving. Two glyphs 10 pixels wide give a total of 16 and a real width of 18: the cursor
    // starts at -9, and the centres fall at -4 and 4 pixels, or -0.125 and 0.125 units.
    float cursor = -static_cast<float>(total + GlyphOverlap) / 2.0f;
    // A later number gets a higher order and covers earlier ones, while all glyphs of one number
    // share the same order. The counter wraps after 50 numbers, keeping the orders within 200 to
    // 249.
    orderCounter = (orderCounter + 1) % OrderCycle;
    for (std::size_t i = 0; i < number.glyphs.size(); ++i) {
        engine::SpriteRenderer& glyph = *number.glyphs[i];
        // An entry that showed four digits and now shows two keeps the other two renderers,
        // switched off.
        glyph.SetEnabled(i < sprites.size());
        if (i >= sprites.size()) continue;
        const float width = sprites[i]->rect.width;
        glyph.sprite = sprites[i];
        glyph.sortingOrder = NumberOrder + orderCounter;
        glyph.GetObject().SetLocalPosition({(cursor + width / 2.0f) / PixelsPerUnit, 0.0f, 0.0f});
        cursor += width - static_cast<float>(GlyphOverlap);
    }
}

engine::SpritePtr CombatFX::Glyph(char character) {
    if (const auto cached = glyphSprites.find(character); cached != glyphSprites.end()) return cached->second;
    const std::string name = GlyphName(character);
    engine::SpritePtr sprite = name.empty() ? nullptr : GetWorld().Service<CombatKit>().Find("CombatKit/" + name);
    // A null result is stored too, so a character without a picture is looked up once and not on
    // each hit.
    glyphSprites.emplace(character, sprite);
    return sprite;
}

engine::SpritePtr CombatFX::MissSprite() {
    // The flag is needed because a null sprite alone could also mean that the search was made and
    // found nothing.
    if (!isMissLoaded) {
        missSprite = GetWorld().Service<CombatKit>().Find("CombatKit/num_miss");
        isMissLoaded = true;
    }
    return missSprite;
}

void CombatFX::Spray(engine::Vec2 position, engine::Vec2 direction, int count, engine::Color color) {
    engine::Random& random = GetWorld().random;
    const bool hasDirection = direction.SqrLength() > 0.001f;
    for (int i = 0; i < count; ++i) {
        // The spread is drawn anew for each spark. A direction shorter than about 0.03 is too
        // small to aim by, so the sparks then leave all around.
        const engine::Vec2 heading = hasDirection ? Rotated(direction.Normalized(), random.Range(-55.0f, 55.0f) * engine::math::Deg2Rad)
                                                  : RandomUnit(random);
        const char* sprite = random.Value() < 0.35f ? "loot_spark_l" : "loot_spark_s";
        const float speed = random.Range(2.0f, 4.0f);
        const float life = random.Range(0.18f, 0.32f);
        Spawn(sprite, position, heading * speed, 4.0f, 3.0f, life, color);
    }
}

void CombatFX::Ring(engine::Vec2 position, int count, engine::Color dustColor) {
    if (count <= 0) return;
    engine::Random& random = GetWorld().random;
    for (int i = 0; i < count; ++i) {
        // Even steps around the circle with a jitter of up to 0.3 radians, about 17 degrees, so
        // the ring has no large gaps yet does not look regular.
        const float angle = static_cast<float>(i) / static_cast<float>(count) * 2.0f * engine::math::Pi + random.Range(-0.3f, 0.3f);
        const float speed = random.Range(0.8f, 1.5f);
        const float life = random.Range(0.5f, 0.8f);
        const engine::Vec2 at = position + engine::Vec2{0.2f * std::cos(angle), 0.12f * std::sin(angle)};
        // The start offsets 0.2 and 0.12 have the same ratio as the factor 0.6 on the vertical
        // speed, so the ring keeps its flat shape as it widens. The negative gravity makes the
        // dust drift upwards.
        Spawn("loot_dust", at, {speed * std::cos(angle), 0.6f * speed * std::sin(angle)}, -0.6f, 2.5f, life, dustColor);
    }
    if (count < 2) return;
    // Integer division: a count of 5 adds 2 sparks, a count of 1 adds none.
    for (int i = 0; i < count / 2; ++i) {
        const engine::Vec2 heading = RandomUnit(random);
        const float speed = random.Range(1.5f, 3.0f);
        const float life = random.Range(0.3f, 0.5f);
        Spawn("loot_spark_s", position, heading * speed, 3.0f, 2.0f, life, engine::Color::White);
    }
}

void CombatFX::Spawn(std::string_view spriteName, engine::Vec2 position, engine::Vec2 velocity, float gravity,
                     float drag, float life, engine::Color color) {
    // This switch stops particles alone; numbers do not pass through here and still show.
    if (PerfDebug::ParticlesOff(GetWorld())) return;
    const auto free = std::find_if(particles.begin(), particles.end(), [](const Particle& particle) { return !particle.sr->IsEnabled(); });
    Particle* particle = free == particles.end() ? nullptr : &*free;
    // The pool grows only when all its particles are in flight, so its size settles at the largest
    // number seen at once.
    if (particle == nullptr) {
        auto& renderer = GetWorld().CreateObject("CombatParticle", &GetObject()).Add<engine::SpriteRenderer>();
        renderer.SetSortingLayerName("Effects");
        renderer.sortingOrder = SparkOrder;
        particle = &particles.emplace_back();
        particle->sr = &renderer;
    }
    particle->sr->sprite = LootKit::Get(GetWorld(), spriteName);
    particle->sr->SetEnabled(true);
    particle->pos = position;
    particle->vel = velocity;
    particle->age = 0.0f;
    particle->life = life;
    particle->gravity = gravity;
    particle->drag = drag;
    particle->color = color;
    particle->sr->color = color;
    particle->sr->GetObject().SetPosition(LootKit::Snap(engine::Vec3(position)));
}

void CombatFX::LateUpdate() {
    const float dt = GetWorld().GetTime().deltaTime;
    for (Number& number : numbers)
        if (number.active) UpdateNumber(number, dt);
    for (Particle& particle : particles)
        if (particle.sr->IsEnabled()) UpdateParticle(particle, dt);
}

void CombatFX::UpdateNumber(Number& number, float dt) {
    number.age += dt;
    if (number.age >= number.life) {
        number.active = false;
        number.root->SetActive(false);
        return;
    }
    // Sideways speed is damped while gravity bends the path: a normal number rises for about 0.37
    // s (2.6 / 7) and then begins to sink, a critical one for about 0.46 s.
    number.vel.x *= 1.0f - 2.0f * dt;
    number.vel.y -= 7.0f * dt;
    number.pos += number.vel * dt;
    number.root->SetPosition(LootKit::Snap(engine::Vec3(number.pos)));
    // A critical number pops up at triple size for its first 0.08 s and then stays at double size.
    const float scale = number.crit ? (number.age < CritGrowSeconds ? 3.0f : 2.0f) : 1.0f;
    number.root->SetLocalScale({scale, scale, 1.0f});
    // Opaque until the last quarter of a second: with a life of 0.75, an age of 0.65 gives alpha
    // 0.4.
    const float alpha = engine::math::Clamp((number.life - number.age) * 4.0f, 0.0f, 1.0f);
    for (engine::SpriteRenderer* glyph : number.glyphs)
        if (glyph->IsEnabled()) glyph->color = number.color.WithAlpha(alpha);
}

void CombatFX::UpdateParticle(Particle& particle, float dt) {
    particle.age += dt;
    if (particle.age >= particle.life) {
        particle.sr->SetEnabled(false);
        return;
    }
    particle.vel.y -= dt * particle.gravity;
    // The lower bound of 0 matters on long frames: with a drag of 3, a frame over a third of a
    // second would otherwise turn the particle around.
    particle.vel *= std::max(0.0f, 1.0f - dt * particle.drag);
    particle.pos += particle.vel * dt;
    particle.sr->GetObject().SetPosition(LootKit::Snap(engine::Vec3(particle.pos)));
    // Full strength for the first half of the life, then a linear fade: with a life of 0.4, an age
    // of 0.3 gives 0.5. The fade multiplies the colour's own alpha, so a translucent particle
    // starts out translucent.
    const float fade = engine::math::Clamp((particle.life - particle.age) / (particle.life * 0.5f), 0.0f, 1.0f);
    particle.sr->color = particle.color.WithAlpha(particle.color.a * fade);
}

}  // namespace game
