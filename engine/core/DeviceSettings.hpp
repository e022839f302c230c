#pragma once

namespace engine {

/// What the game asks of the device it runs on (one per World): the orientations the screen may
/// turn to, whether it may sleep, the frame rate to aim for and whether to render in HDR. A phone
/// port applies them to the platform; the desktop client loop paces its frames by
/// targetFrameRate and leaves the rest to the window system.
struct DeviceSettings {
    /// The platform's default rate (the display's refresh with vsync).
    static constexpr int DefaultFrameRate = -1;

    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool isAutoRotation = false;
    bool isSleepAllowed = true;
    int targetFrameRate = DefaultFrameRate;
    bool isHdrAllowed = true;
};

}  // namespace engine
