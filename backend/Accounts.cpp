#include "backend/Accounts.hpp"

#include "engine/log/Log.hpp"

#include <algorithm>
#include <cctype>

namespace backend {
namespace {

// Code points of valid UTF-8 without control characters; nothing when the text is not that.
std::optional<int> CountCharacters(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return std::nullopt;
        }
        if (length == 1 && (lead < 0x20 || lead == 0x7F)) return std::nullopt;
        i += length;
        ++count;
    }
    return count;
}

std::string LimiterKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

Account ReadAccount(const Statement& row) {
    return Account{row.Int(0),
                   row.Text(1),
                   row.Text(2),
                   row.Int(3) != 0,
                   static_cast<int>(row.Int(4)),
                   static_cast<int>(row.Int(5)),
                   static_cast<int>(row.Int(6))};
}

constexpr const char* AccountColumns =
    "SELECT id, name, password_hash, is_banned, level, won_matches, gold FROM users ";

}  // namespace

std::optional<std::string> CheckName(std::string_view name) {
    auto characters = CountCharacters(name);
    if (!characters) return "Name contains invalid characters.";
    if (*characters < MinNameLength || *characters > MaxNameLength) {
        return "Name: 3 to 16 characters.";
    }
    if (std::isspace(static_cast<unsigned char>(name.front())) ||
        std::isspace(static_cast<unsigned char>(name.back()))) {
        return "Name must not start or end with a space.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckNewPassword(std::string_view password) {
    auto characters = CountCharacters(password);
    if (!characters || *characters < MinPasswordLength || *characters > MaxPasswordLength) {
        return "Password: 8 to 64 characters.";
    }
    return std::nullopt;
}

std::optional<Account> FindAccount(Database::Access& access, std::string_view name) {
    Statement row = access.Bound(std::string(AccountColumns) + "WHERE name = ?", name);
    if (!row.Step()) return std::nullopt;
    return ReadAccount(row);
}

std::optional<Account> FindAccount(Database::Access& access, std::int64_t userId) {
    Statement row = access.Bound(std::string(AccountColumns) + "WHERE id = ?", userId);
    if (!row.Step()) return std::nullopt;
    return ReadAccount(row);
}

engine::Result<std::int64_t> AddUser(Database& database, std::string_view name, std::string_view password,
                                     PasswordParams params, std::int64_t now) {
    if (auto reason = CheckName(name)) return engine::Failure(*reason);
    if (auto reason = CheckNewPassword(password)) return engine::Failure(*reason);
    auto hash = HashPassword(password, params);
    if (!hash) return engine::Failure(std::string("Password could not be stored."));
    Database::Access access = database.Lock();
    if (FindAccount(access, name)) return engine::Failure(std::string("Name is already taken."));
    if (!access.Run("INSERT INTO users (name, password_hash, created_at) VALUES (?, ?, ?)", name, *hash, now)) {
        return engine::Failure(std::string("Account could not be created."));
    }
    std::int64_t id = access.LastInsertId();
    engine::log::Info("accounts", "account created userId={}", id);
    return id;
}

bool BanUser(Database& database, std::string_view name) {
    Database::Access access = database.Lock();
    auto account = FindAccount(access, name);
    if (!account) return false;
    Transaction transaction(access);
    bool isDone = access.Run("UPDATE users SET is_banned = 1 WHERE id = ?", account->id) &&
                  access.Run("DELETE FROM sessions WHERE user_id = ?", account->id);
    if (!isDone || !transaction.Commit()) return false;
    engine::log::Info("accounts", "account banned userId={}", account->id);
    return true;
}

Verified VerifyCredentials(Context& context, const std::string& typedName, const std::string& password,
                           const std::string& address) {
    Verified verified;
    // Names never start or end with a blank, so blanks typed around one are dropped.
    auto first = typedName.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || password.empty()) return verified;
    std::string name = typedName.substr(first, typedName.find_last_not_of(" \t\r\n") - first + 1);
    std::int64_t now = context.Now();
    std::string nameKey = LimiterKey(name);
    if (context.nameLimiter.IsBlocked(nameKey, now) || context.addressLimiter.IsBlocked(address, now)) {
        verified.outcome = CredentialCheck::Limited;
        return verified;
    }
    std::optional<Account> account;
    {
        Database::Access access = context.database->Lock();
        account = FindAccount(access, name);
    }
    bool isMatch = VerifyPassword(account ? account->passwordHash : context.dummyHash, password);
    if (!account || !isMatch) {
        context.nameLimiter.RecordFailure(nameKey, now);
        context.addressLimiter.RecordFailure(address, now);
        verified.outcome = CredentialCheck::Wrong;
        return verified;
    }
    context.nameLimiter.Clear(nameKey);
    verified.outcome = CredentialCheck::Ok;
    verified.account = std::move(*account);
    return verified;
}

}  // namespace backend
