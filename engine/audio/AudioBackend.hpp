#pragma once

namespace engine::audio {

enum class AudioBackendKind { Null, Sdl };

/// What drives the mixer: a device pulling samples on its own thread, or the owner's clock.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    [[nodiscard]] virtual AudioBackendKind Kind() const = 0;
    [[nodiscard]] virtual int OutputRate() const = 0;
    /// Called by the owner once a frame with the frame's unscaled time.
    virtual void Advance(double seconds) = 0;
};

}  // namespace engine::audio
