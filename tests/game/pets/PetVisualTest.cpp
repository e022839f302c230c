#include "game/pets/PetSprites.hpp"

#include <gtest/gtest.h>

namespace {
}  // namespace
#include "tests/game/pets/PetGame.hpp"
#include "engine/physics/PhysicsWorld.hpp"
