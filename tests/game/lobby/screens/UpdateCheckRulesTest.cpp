/*
 * Pins down the rules behind the update check: which of two version strings is newer, which
 * address a download comes from, and how the request with its time stamp is put together. The
 * first two are tables run through static functions. The last needs a bare World, because
 * platform, clock and backend address are read from it; no backend is started.
 */
#include "engine/core/World.hpp"

#include "game/network/BackendConfig.hpp"
#include "game/ui/UIUpdateCheck.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using game::UIUpdateCheck;

TEST(UpdateCheckRules, AVersionIsNewerByItsFirstDifferingPart) {
    struct Case {
        const char* remote;
        const char* local;
        bool isNewer;
    };
    // The comparison is strict: 1.x and 1.0 both read as 1.0, so the two rows with their sides
    // swapped both expect false.
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},
        {"1.3", "1.3.0", false},  // a missing part is 0
        {"1.3.1", "1.3", true},
        {"1.2", "1.10", false},   // numbers, not text
        {"", "0.1.0", false},     // an empty remote never is
        {"2.0", "", true},
        {"1.x.5", "1.0.4", true},  // a part that is no number is 0 on either side
        {"1.0", "1.x", false},
        {"1.x", "1.0", false},
        {" 1 . 2 ", "1.1", true},  // blanks around a part
        {"+2.0", "1.9", true},
        {"1.-1", "1.0", false},
        {"1.0", "1.-1", true},
        {"1.+-3", "1.0", false},           // two signs: not a number
        {"1.99999999999", "1.5", false},   // beyond 32 bits: 0
        {"1.2147483647", "1.5", true},     // the largest 32-bit part still counts
        {"1..2", "1.0.1", true},           // empty parts are kept, and count 0
        {"0.2.0", "0.1.9", true},
        {"0.1.0", "0.1.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIUpdateCheck::IsNewer(c.remote, c.local), c.isNewer) << '"' << c.remote << "\" vs \"" << c.local << '"';
    }
}

TEST(UpdateCheckRules, TheDownloadAddressIsTheBackendsHostOverHttpsOutsideDevelopmentBuilds) {
    struct Case {
        const char* backendUrl;
        bool isDevelopmentBuild;
        const char* address;
    };
    // The path is dropped and the port kept. Plain http survives only in a development build,
    // while an address without a scheme gets https even there.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/api", true, "http://127.0.0.1:8080"},
        {"http://play.example.org:8080/api", false, "https://play.example.org:8080"},
        {"https://play.example.org", false, "https://play.example.org"},
        {"play.example.org/api", true, "https://play.example.org"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIUpdateCheck::DownloadAddress(c.backendUrl, c.isDevelopmentBuild), c.address) << c.backendUrl;
    }
}

TEST(UpdateCheckRules, TheRequestCarriesTheUtcTimeInTicksSinceTheYearOne) {
    // A tick is 100 ns, so 1.5 s after the Unix epoch adds 15,000,000 ticks to the epoch's own
    // count.
    EXPECT_EQ(UIUpdateCheck::UtcTicks(0.0), 621'355'968'000'000'000);
    EXPECT_EQ(UIUpdateCheck::UtcTicks(1.5), 621'355'968'015'000'000);
    EXPECT_EQ(UIUpdateCheck::UtcTicks(1'798'761'600.0), 639'343'584'000'000'000);  // 2027-01-01

    engine::World world;
    world.MutableTime().utcAtStartSeconds = 1'798'761'600.0;
    game::BackendConfig::Of(world).SetBaseUrl("http://127.0.0.1:8080");
    world.app.platform = engine::Platform::IOS;
    // The scheme follows the build the test is compiled in, so the expectations hold in both
    // kinds.
    const std::string address = engine::AppInfo::IsDevelopmentBuild ? "http" : "https";
    EXPECT_EQ(UIUpdateCheck::RequestUrl(world),
              address + "://127.0.0.1:8080/downloads/ios_latest.txt?t=639343584000000000");
    // Only the platform changes, and with it the file name; the version address carries no time.
    world.app.platform = engine::Platform::Android;
    EXPECT_EQ(UIUpdateCheck::VersionUrl(world), address + "://127.0.0.1:8080/downloads/android_latest.txt");
}

}  // namespace
