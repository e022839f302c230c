/*
 * Checks password hashing at three levels: the pool's threads and its bounded queue, the settings
 * written into new hashes, and the login endpoint when the pool has no room. A result of the pool
 * is read in two steps: whether the job was taken, and then, through the future, what came of it.
 * The endpoint tests set up the database or the server settings first and then log in through
 * BackendClient.
 */
#include "backend/Accounts.hpp"
#include "backend/Database.hpp"
#include "backend/HashPool.hpp"
#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <future>

namespace {

using test::BackendClient;
using test::BackendFixture;

TEST(HashPool, HashesAndVerifiesOffTheCallersThread) {
    backend::HashPool pool(2, 4);
    auto hashing = pool.Hash("correct horse", backend::PasswordParams::Fastest());
    ASSERT_TRUE(hashing);
    auto hash = hashing->get();
    // The first check was that the pool took the job; this one is that the hashing itself worked.
    ASSERT_TRUE(hash);
    auto right = pool.Verify(*hash, "correct horse");
    auto wrong = pool.Verify(*hash, "correct horsE");
    ASSERT_TRUE(right && wrong);
    EXPECT_TRUE(right->get());
    EXPECT_FALSE(wrong->get());
    // Text that is no hash is still taken as a job and comes out as a mismatch, not as an error.
    EXPECT_FALSE(pool.Verify("not a hash", "correct horse")->get());
}

TEST(HashPool, RefusesJobsPastTheQueueAndTakesThemAgainOnceItDrains) {
    // One thread and one waiting place, so the pool is full with two jobs.
    backend::HashPool pool(1, 1);
    std::promise<void> started;
    std::promise<void> release;
    ASSERT_TRUE(pool.Submit([&] {
        started.set_value();
        release.get_future().wait();
    }));
    // Without this wait the blocking job might still be in the queue and take up the one place
    // that the next call needs.
    started.get_future().wait();  // the only thread is busy now
    auto queued = pool.Verify("hash", "password");
    EXPECT_TRUE(queued);
    EXPECT_FALSE(pool.Verify("hash", "password"));
    EXPECT_FALSE(pool.Hash("password", backend::PasswordParams::Fastest()));
    // Must come before the get below, which would otherwise wait forever for the blocked thread.
    release.set_value();
    ASSERT_TRUE(queued);
    // "hash" is not a readable hash, so the answer is false. Once it is here the queue is empty,
    // and the next job fits again.
    EXPECT_FALSE(queued->get());
    auto later = pool.Hash("password", backend::PasswordParams::Fastest());
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->get());
}

TEST(PasswordHash, NewHashesTakeTwoPassesOver19MiBAndOlderOnesStillLogIn) {
    auto hash = backend::HashPassword("correct horse", backend::PasswordParams::Interactive());
    ASSERT_TRUE(hash);
    // The memory is written in KiB: 19 * 1024 = 19456. Only the start is compared, as the salt and
    // the hash that follow differ from run to run.
    EXPECT_EQ(hash->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << *hash;

    BackendFixture backend;
    // A second handle on the fixture's database file, so that the user can be stored with settings
    // of the test's choice.
    auto database = backend::Database::Open(backend.DatabasePath().string());
    ASSERT_TRUE(database);
    // Hashes stored before the change: two passes over 64 MiB.
    const backend::PasswordParams earlier{2, 64ull * 1024 * 1024};
    ASSERT_TRUE(backend::AddUser(**database, "Mia", "correct horse", earlier, 1'800'000'000));
    BackendClient client(backend);
    EXPECT_TRUE(client.Login("Mia", "correct horse"));
    EXPECT_EQ(client.LoginRequest("Mia", "wrong horse")->Status(), 401);
}

TEST(PasswordHash, LoginsPastAFullHashingQueueAnswer503AndDoNotCountAsAttempts) {
    test::BackendFixtureDef def;
    // With no waiting place at all, even a login with the right password is turned away.
    def.configure = [](backend::ServerConfig& config) { config.maxWaitingHashes = 0; };
    BackendFixture backend(def);
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    // Unchecked attempts do not count toward the limit of five.
    for (int attempt = 0; attempt < 7; ++attempt) {
        // Seven rounds go past that limit, so the later ones would show it if the refusals were
        // counted.
        auto refused = client.LoginRequest("Mia", "correct horse");
        EXPECT_EQ(refused->Status(), 503);
        EXPECT_EQ(refused->Body(), "Server busy. Try again shortly.");
    }
}

}  // namespace
