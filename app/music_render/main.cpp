// quorvane-music-render --out FOLDER: renders the looping music tracks that ship as assets into
// FOLDER (normally assets/Music) as 16-bit mono WAV files, and prints each file's size.

#include "engine/log/Log.hpp"

#include "app/music_render/LobbyTracks.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Rate = 22050;

// Shifts the value instead of copying its memory, so the result doesn't depend on the machine's
// byte order. With a count of 2, 22050 (0x5622) becomes 22 56.
void PutLittleEndian(std::vector<char>& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

// Builds a 44-byte header followed by two bytes per sample: 317520 samples give 635040 data bytes
// and a file of 635084.
std::vector<char> EncodeWav(const std::vector<float>& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<char> bytes;
    bytes.reserve(44 + dataBytes);
    // Takes exactly four characters and leaves out the terminator, so "fmt " needs its trailing
    // space.
    const auto text = [&bytes](const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); };
    text("RIFF");
    // The RIFF size doesn't count its own tag and size field, which leaves 36 of the 44 header
    // bytes.
    PutLittleEndian(bytes, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    PutLittleEndian(bytes, 16, 4);
    PutLittleEndian(bytes, 1, 2);  // PCM
    PutLittleEndian(bytes, 1, 2);  // mono
    PutLittleEndian(bytes, Rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with it.
    PutLittleEndian(bytes, Rate * 2, 4);
    PutLittleEndian(bytes, 2, 2);
    PutLittleEndian(bytes, 16, 2);
    text("data");
    PutLittleEndian(bytes, dataBytes, 4);
    for (float sample : samples) {
        // Clamped before scaling, so the result stays within -32767 to 32767 and can't overflow 16
        // bits. A peak of 0.8 becomes 26214.
        const auto value = static_cast<std::int16_t>(std::nearbyint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        PutLittleEndian(bytes, static_cast<std::uint16_t>(value), 2);
    }
    return bytes;
}

// Replaces an existing file. A failed open leaves the stream in a failed state in which write does
// nothing, so the one check at the end covers both.
bool Write(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Renders the looping lobby and match music tracks as WAV assets."};
    std::string out;
    app.add_option("--out", out, "folder to write the tracks into (assets/Music)")->required();
    CLI11_PARSE(app, argc, argv);

    std::error_code error;
    // The error code form reports failure without throwing. The code isn't read; a folder that is
    // missing shows up as a failed Write below.
    std::filesystem::create_directories(out, error);
    // Renders and writes one track at a time, so only one is held in memory. The first failure
    // ends the run and leaves the earlier files in place.
    for (auto render : {&LobbyTracks::TavernTune, &LobbyTracks::MatchMusic, &LobbyTracks::MatchFinal}) {
        const LobbyTracks::Track track = render();
        const std::filesystem::path path = std::filesystem::path(out) / (std::string(track.assetName) + ".wav");
        const std::vector<char> bytes = EncodeWav(track.samples);
        if (!Write(path, bytes)) {
            engine::log::Error("music", "could not write track path={}", path.string());
            return 1;
        }
        fmt::print("{}: {:.2f} s, {} bytes\n", path.string(), static_cast<double>(track.samples.size()) / Rate,
                   bytes.size());
    }
    return 0;
}
