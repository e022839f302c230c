#pragma once

#include "engine/core/Result.hpp"

#include "backend/Context.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

struct Account {
    std::int64_t id = 0;
    std::string name;
    std::string passwordHash;
    bool isBanned = false;
    int level = 1;
    int wonMatches = 0;
    int gold = 0;
};

constexpr int MinNameLength = 3;
constexpr int MaxNameLength = 16;
constexpr int MinPasswordLength = 8;
constexpr int MaxPasswordLength = 64;

/// Why a name cannot be registered, or nothing when it can: 3 to 16 characters of valid UTF-8,
/// no control or invisible characters, at most two marks on a letter, no blank at either end.
[[nodiscard]] std::optional<std::string> CheckName(std::string_view name);
/// Why a new password is refused (8 to 64 characters of valid UTF-8 without controls), or nothing.
[[nodiscard]] std::optional<std::string> CheckNewPassword(std::string_view password);
/// The key under which names are compared: equal for names that differ only in case, beyond
/// ASCII too ("Zoë" and "ZOË").
[[nodiscard]] std::string NameKey(std::string_view name);

std::optional<Account> FindAccount(Database::Access& access, std::string_view name);
std::optional<Account> FindAccount(Database::Access& access, std::int64_t userId);

/// Why an account cannot be made with this name and password (refused, or the name taken), or
/// nothing; what is checked before the costly hash.
[[nodiscard]] std::optional<std::string> CheckSignUp(Database& database, std::string_view name,
                                                     std::string_view password);
/// Stores a new account with its password's hash; the reason when the name was taken meanwhile.
engine::Result<std::int64_t> InsertUser(Database& database, std::string_view name, std::string_view passwordHash,
                                        std::int64_t now);
/// Creates an account, hashing on the caller's thread; the reason when the name or password is
/// refused or the name is taken.
engine::Result<std::int64_t> AddUser(Database& database, std::string_view name, std::string_view password,
                                     PasswordParams params, std::int64_t now);
/// Bans the named account and ends its sessions; false when there is no such account.
bool BanUser(Database& database, std::string_view name);

enum class CredentialCheck { Ok, Missing, Limited, Wrong, Busy };

struct Verified {
    CredentialCheck outcome = CredentialCheck::Missing;
    Account account;
};

/// Name and password against the stored hash, within the failure limits per name and per address.
/// The hash is checked on the hashing threads, without holding the database; Busy when their queue
/// is full.
Verified VerifyCredentials(Context& context, const std::string& name, const std::string& password,
                           const std::string& address);

}  // namespace backend
