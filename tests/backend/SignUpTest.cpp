/*
 * Tests registration through the web form: which names are accepted, when two names count as the
 * same, how many accounts one address may make, and how password hashing is kept within its
 * limits. Settings go into a BackendFixtureDef before the fixture is built from it, since the
 * fixture takes its limits, its prepared database and its server configuration from there.
 * PostRegisterForm returns the status and page text, and a login afterwards shows which account
 * was stored. StatusesAtOnce sends many forms together for the limits that matter under load.
 */
#include "backend/Database.hpp"
#include "backend/Secrets.hpp"
#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::PostRegisterForm;
using test::SignUpForm;

// Passes the form's password rules, so a refusal in these tests comes from the name or from a
// limit.
constexpr const char* Password = "correct horse";

// Repeats a whole string because the character constructor of std::string repeats a single byte,
// while a combining mark takes two bytes in UTF-8. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int index = 0; index < count; ++index) repeated += text;
    return repeated;
}

TEST(BackendSignUp, NamesThatHideOrForgeCharactersAreRefused) {
    test::BackendFixtureDef def;
    // The forms share one address, so the limit is raised to keep a 429 from hiding the verdict on
    // a name.
    def.maxSignUpsPerAddress = 100;
    BackendFixture backend(def);
    BackendClient client(backend);
    struct Case {
        const char* what;
        // A std::string with an explicit length can hold the NUL case; a plain C string would end
        // at "ab". Some cases join two literals because a hex escape takes in all hex digits after
        // it, so "\x01cd" would not be the byte 1 followed by "cd".
        std::string name;
        int status;
    };
    const std::string acute = "\u0301";
    // Some cases mark both sides of a rule: two stacked marks pass and three do not, and a blank
    // is fine inside a name but not at either end. The byte cases are invalid UTF-8; for instance,
    // C0 AF spells a slash in two bytes where one is required, and E2 82 lacks its third byte.
    const Case cases[] = {
        {"plain", "victim1", 200},
        {"inner blank", "victim 2", 200},
        {"letter with diaeresis", "zo\u00eb", 200},
        {"Greek", "\u0395\u03bb\u03ad\u03bd\u03b7", 200},
        {"Cyrillic", "\u0411\u043e\u0440\u0438\u0441", 200},
        {"two stacked marks", "Ve" + acute + "\u0323ro", 200},
        {"symbols", "\U0001F600\U0001F600\U0001F600", 200},
        {"zero-width space", "victim1\u200b", 400},
        {"zero-width joiner", "vic\u200dtim3", 400},
        {"word joiner", "vic\u2060tim4", 400},
        {"byte order mark", "\ufeffvictim5", 400},
        {"soft hyphen", "vic\u00adtim6", 400},
        {"Hangul fillers", "\u3164\u3164\u3164", 400},
        {"right-to-left override", "abc\u202e1gpj.exe", 400},
        {"left-to-right isolate", "ab\u2066cd", 400},
        {"right-to-left mark", "ab\u200fcd", 400},
        {"line separator", "ab\u2028cd", 400},
        {"C0 control", std::string("ab\x01") + "cd", 400},
        {"C1 control NEL", "ab\u0085cd", 400},
        {"C1 control CSI", "ab\u009bcd", 400},
        {"NUL", std::string("ab\0cd", 5), 400},
        {"overlong slash", std::string("ab\xC0\xAF") + "cd", 400},
        {"overlong letter", std::string("ab\xE0\x81\xA1") + "cd", 400},
        {"encoded surrogate", std::string("ab\xED\xA0\x80") + "cd", 400},
        {"stray byte", "abcd\xFF", 400},
        {"cut-off sequence", "abcd\xE2\x82", 400},
        {"no-break space at the start", "\u00a0victim7", 400},
        {"ideographic space at the end", "victim8\u3000", 400},
        {"em space at the start", "\u2003victim9", 400},
        {"ASCII blank at the end", "victim10 ", 400},
        {"three stacked marks", "Ve" + Repeat(acute, 3) + "ro", 400},
        {"flood of marks", "Z" + Repeat(acute, 12) + "a", 400},
        {"mark with no letter", acute + "abc", 400},
        {"too short", "ab", 400},
        {"too long", Repeat("a", 17), 400},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.what);
        test::FormAnswer answer = PostRegisterForm(backend, SignUpForm(example.name, Password));
        EXPECT_EQ(answer.status, example.status) << answer.body;
        // Logging in with the same text shows that the accepted name was stored in a form that
        // finds the account again.
        if (example.status == 200) {
            EXPECT_TRUE(client.Login(example.name, Password));
        }
    }
}

TEST(BackendSignUp, NamesDifferingOnlyInCaseAreOneNameBeyondAscii) {
    test::BackendFixtureDef def;
    def.maxSignUpsPerAddress = 100;
    BackendFixture backend(def);
    BackendClient client(backend);
    struct Case {
        std::string registered;
        std::string sameName;
    };
    // The Greek pair needs real case folding. Its first name ends in the final sigma U+03C2, while
    // the capital U+03A3 lowers to U+03C3, so lowering both names letter by letter would still
    // leave them different.
    const Case cases[] = {
        {"Victim1", "vICTIM1"},
        {"zo\u00eb", "ZO\u00cb"},
        {"\u0411\u043e\u0440\u0438\u0441", "\u0431\u041e\u0420\u0418\u0421"},
        {"\u039f\u03b4\u03c5\u03c3\u03c3\u03b5\u03cd\u03c2", "\u039f\u0394\u03a5\u03a3\u03a3\u0395\u038e\u03a3"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.registered);
        ASSERT_EQ(PostRegisterForm(backend, SignUpForm(example.registered, Password)).status, 200);
        test::FormAnswer again = PostRegisterForm(backend, SignUpForm(example.sameName, Password));
        EXPECT_EQ(again.status, 400);
        // Other refusals answer 400 as well, so the text confirms that the name clash was the
        // reason.
        EXPECT_NE(again.body.find("already taken"), std::string::npos) << again.body;
        auto login = client.Login(example.sameName, Password);
        ASSERT_TRUE(login);
        // The account keeps the spelling it was registered with, whatever case is typed at login.
        EXPECT_EQ(login->playerName, example.registered);
    }
}

// A database as the backend wrote it before names had folded keys: then "Zoë" and "ZOË" could
// both be registered, as only ASCII letters compared without case.
void LayDownEarlierDatabase(const std::filesystem::path& path) {
    ASSERT_TRUE(backend::InitSecrets());
    // Open lays down the current schema, and the steps below take it back to the earlier one.
    auto database = backend::Database::Open(path.string());
    ASSERT_TRUE(database) << database.error();
    auto access = (*database)->Lock();
    // The order matters: SQLite refuses to drop a column that an index still uses, so the index on
    // name_key goes first. Setting user_version back to 1 marks the file as the earlier schema.
    for (const char* step : {"DROP INDEX users_by_name_key", "DROP INDEX reports_by_reporter",
                             "ALTER TABLE users DROP COLUMN name_key", "PRAGMA user_version = 1"}) {
        ASSERT_TRUE(access.Run(step)) << step;
    }
    // The rows are inserted directly because the sign-up form would refuse the second spelling of
    // Zoë as taken. Passwords are built from the names, so the three accounts can be told apart by
    // password.
    for (const char* name : {"Zo\u00eb", "ZO\u00cb", "Mia"}) {
        auto hash = backend::HashPassword(std::string(name) + " password", backend::PasswordParams::Fastest());
        ASSERT_TRUE(hash);
        ASSERT_TRUE(access.Run("INSERT INTO users (name, password_hash, created_at) VALUES (?, ?, 0)", name, *hash));
    }
}

TEST(BackendSignUp, AccountsOfAnEarlierDatabaseKeepLoggingIn) {
    test::BackendFixtureDef def;
    def.prepareDatabase = [](const std::filesystem::path& path) { LayDownEarlierDatabase(path); };
    BackendFixture backend(def);
    BackendClient client(backend);
    // The two clashing accounts are reached by their exact spelling, while "mia" still finds "Mia"
    // without regard to case. As the password comes from the stored name, picking the wrong Zoë
    // would fail the login.
    const std::pair<std::string, std::string> typedAndStored[] = {
        {"Zo\u00eb", "Zo\u00eb"}, {"ZO\u00cb", "ZO\u00cb"}, {"mia", "Mia"}};
    for (const auto& [typed, stored] : typedAndStored) {
        SCOPED_TRACE(typed);
        auto login = client.Login(typed, stored + " password");
        ASSERT_TRUE(login);
        EXPECT_EQ(login->playerName, stored);
    }
    // This third spelling folds to the same name as two existing accounts, so it must be refused
    // even though neither matches it exactly.
    EXPECT_EQ(PostRegisterForm(backend, SignUpForm("zO\u00cb", Password)).status, 400);
    EXPECT_EQ(PostRegisterForm(backend, SignUpForm("Ona", Password)).status, 200);
}

TEST(BackendSignUp, SignUpsFromOneAddressAreLimitedEvenWhenSentAtOnce) {
    test::BackendFixtureDef def;
    def.maxSignUpsPerAddress = 5;
    BackendFixture backend(def);
    // A refused sign-up makes no account and takes no place.
    EXPECT_EQ(PostRegisterForm(backend, SignUpForm("ab", Password)).status, 400);
    // Of 20 forms sent together, 5 get a place and 15 are refused. Were the count checked and
    // raised in separate steps, several requests could see the same free place and more than 5
    // would pass. Had the refused "ab" above taken a place, 4 would be left.
    std::vector<int> statuses = test::StatusesAtOnce(20, [&backend](int index) {
        return PostRegisterForm(backend, SignUpForm("Flood" + std::to_string(index), Password)).status;
    });
    EXPECT_EQ(test::CountOf(statuses, 200), 5);
    EXPECT_EQ(test::CountOf(statuses, 429), 15);
    test::FormAnswer refused = PostRegisterForm(backend, SignUpForm("Late", Password));
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.find("Too many attempts"), std::string::npos);
    // Moves the fixture's clock on by an hour, so the limit frees up without a real wait.
    backend.AdvanceClock(3600);
    EXPECT_EQ(PostRegisterForm(backend, SignUpForm("Late", Password)).status, 200);
}

// Resident memory at its highest since the last reset, from the kernel's count for this process.
std::int64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel writes this line in kB: the six characters of the label are skipped, stoll
        // passes over the blanks and stops at the unit, and a value of 2048 becomes 2097152 bytes.
        // Without such a line the result is -1, which the test's check for a positive start value
        // catches.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// On Linux, writing 5 here sets the peak back to the present resident size. The temporary stream
// closes at the end of the statement, so the reset is done on return.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST(BackendSignUp, SignUpsAtOnceHashAFewAtATimeSoMemoryStaysBounded) {
    constexpr std::int64_t HashBytes = 64ll * 1024 * 1024;
    // The memory bound below follows from this: two hashes plus room for two more, at 64 MiB
    // apiece, give 256 MiB.
    constexpr int HashesAtOnce = 2;  // the hashing threads
    constexpr int SignUps = 12;
    test::BackendFixtureDef def;
    def.maxSignUpsPerAddress = 100;
    def.passwordParams = {.opsLimit = 4, .memLimitBytes = HashBytes};  // hashes that overlap
    def.configure = [](backend::ServerConfig& config) { config.hashThreadCount = HashesAtOnce; };
    BackendFixture backend(def);
    ResetPeakResident();
    // Read after the fixture is up and the peak is reset, so the difference covers what the
    // sign-ups add and not the start of the server.
    std::int64_t before = PeakResidentBytes();
    ASSERT_GT(before, 0);
    std::vector<int> statuses = test::StatusesAtOnce(SignUps, [&backend](int index) {
        return PostRegisterForm(backend, SignUpForm("Many" + std::to_string(index), Password)).status;
    });
    // Sign-ups beyond the two being hashed must wait their turn and succeed, not be turned away.
    EXPECT_EQ(test::CountOf(statuses, 200), SignUps);
    // All at once would take 768 MiB; the few that run at a time, with some slack, stay far below.
    EXPECT_LT(PeakResidentBytes() - before, (HashesAtOnce + 2) * HashBytes);
}

TEST(BackendSignUp, SignUpsPastAFullHashingQueueAnswer503AndUseNoPlace) {
    test::BackendFixtureDef def;
    def.maxSignUpsPerAddress = 2;
    // With no waiting allowed, even a lone sign-up finds the queue full, so the busy answer comes
    // without any need for parallel requests.
    def.configure = [](backend::ServerConfig& config) { config.maxWaitingHashes = 0; };
    BackendFixture backend(def);
    // More than the address's places, and every one busy rather than too many.
    for (int attempt = 0; attempt < 4; ++attempt) {
        test::FormAnswer busy = PostRegisterForm(backend, SignUpForm("Busy" + std::to_string(attempt), Password));
        // With two places for the address, a busy attempt that used one up would make the third
        // attempt answer 429 instead.
        EXPECT_EQ(busy.status, 503);
        EXPECT_NE(busy.body.find("Server busy. Try again shortly."), std::string::npos) << busy.body;
    }
    // Names and passwords are still checked first, without a hash.
    EXPECT_EQ(PostRegisterForm(backend, SignUpForm("x", Password)).status, 400);
}

}  // namespace
