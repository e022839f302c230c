#pragma once

#include <string_view>
#include <vector>

/// The three looping music tracks that ship as assets: the tavern's "Tavern Tune" and the two
/// match tracks, the second more urgent for the zone's last phase. Each is whole bars of mono
/// 22050 Hz samples; every voice's tail past the end is folded onto the start, so the loop has no
/// seam. The peak is 0.8.
class LobbyTracks {
public:
    struct Track {
        std::string_view assetName;  ///< file name under assets/Music, without extension
        std::vector<float> samples;
    };

    /// A plucked waltz in F major, flute on top: eight bars of 1.8 s.
    [[nodiscard]] static Track TavernTune();
    /// A chiptune groove in A minor at 128 beats per minute: eight bars of four beats.
    [[nodiscard]] static Track MatchMusic();
    /// The same voices in D minor at 150 beats per minute, with sixteenth bass and hats.
    [[nodiscard]] static Track MatchFinal();
};
