#pragma once

namespace engine {

class World;

/// The application went to the background (true) or came back to the foreground (false): every
/// active, enabled component of the World hears it through OnApplicationPause, in creation order.
/// The platform loop calls it; tests call it to play a phone's suspend and resume.
void SendApplicationPause(World& world, bool isPaused);

}  // namespace engine
