/*
 * Checks, stores, finds and bans user accounts and verifies their credentials. Names are looked up
 * by a case-folded key, so spellings that differ only in case lead to the same account. AddUser
 * runs the sign-up checks, hashes the password without holding the database lock and leaves the
 * final check for a taken name to InsertUser. VerifyCredentials counts an attempt against both the
 * name and the address before the password is checked, then takes it back or keeps it according to
 * the result.
 */
#include "backend/Accounts.hpp"

#include "engine/log/Log.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/strings/CharacterClass.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/strings/WhiteSpace.hpp"

#include <algorithm>

namespace backend {
namespace {

using engine::strings::DecodeUtf8;

// More marks than this on one letter pile up over the lines around the name.
constexpr int MaxMarksOnOneLetter = 2;

// What a name may not hold: invisible and control characters, piles of marks and a mark with no
// letter under it.
bool HasRefusedCharacters(const std::u32string& name) {
    int marksInARow = 0;
    for (char32_t codePoint : name) {
        if (engine::strings::IsControl(codePoint) || engine::strings::IsInvisible(codePoint)) return true;
        bool isMark = engine::strings::IsCombiningMark(codePoint);
        // Any character that is not a mark restarts the count, so the limit holds per letter: a
        // letter with two marks passes and a third is refused.
        marksInARow = isMark ? marksInARow + 1 : 0;
        if (marksInARow > MaxMarksOnOneLetter) return true;
    }
    return !name.empty() && engine::strings::IsCombiningMark(name.front());
}

// The lock ends with this function, so the answer may be outdated by the time it is used;
// InsertUser looks again under its own lock.
bool IsNameTaken(Database& database, std::string_view name) {
    Database::Access access = database.Lock();
    return FindAccount(access, name).has_value();
}

// Reads by position, so the order here must match AccountColumns; a column added to one has to be
// added to the other at the same place.
Account ReadAccount(const Statement& row) {
    return Account{row.Int(0),
                   row.Text(1),
                   row.Text(2),
                   row.Int(3) != 0,
                   static_cast<int>(row.Int(4)),
                   static_cast<int>(row.Int(5)),
                   static_cast<int>(row.Int(6))};
}

// Ends with a space because the callers append their WHERE clause directly.
constexpr const char* AccountColumns =
    "SELECT id, name, password_hash, is_banned, level, won_matches, gold FROM users ";

}  // namespace

std::optional<std::string> CheckName(std::string_view name) {
    if (!engine::strings::IsValidUtf8(name)) return "Name contains invalid characters.";
    std::u32string characters = DecodeUtf8(name);
    if (HasRefusedCharacters(characters)) return "Name contains invalid characters.";
    // Counts code points, not bytes: "Zoë" takes four bytes but has three characters. This also
    // runs before front and back are used below, which need a string that is not empty.
    if (characters.size() < MinNameLength || characters.size() > MaxNameLength) {
        return "Name: 3 to 16 characters.";
    }
    if (engine::strings::IsWhiteSpace(characters.front()) || engine::strings::IsWhiteSpace(characters.back())) {
        return "Name must not start or end with a space.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckNewPassword(std::string_view password) {
    if (!engine::strings::IsValidUtf8(password)) return "Password: 8 to 64 characters.";
    std::u32string characters = DecodeUtf8(password);
    bool hasControl = std::any_of(characters.begin(), characters.end(), &engine::strings::IsControl);
    if (hasControl || characters.size() < MinPasswordLength || characters.size() > MaxPasswordLength) {
        return "Password: 8 to 64 characters.";
    }
    return std::nullopt;
}

std::string NameKey(std::string_view name) { return engine::strings::FoldCase(name); }

std::optional<Account> FindAccount(Database::Access& access, std::string_view name) {
    // Names stored before keys folded beyond ASCII may share a key; the one spelt as typed wins.
    Statement row = access.Bound(std::string(AccountColumns) + "WHERE name_key = ? ORDER BY name = ? DESC, id LIMIT 1",
                                 NameKey(name), name);
    if (!row.Step()) return std::nullopt;
    return ReadAccount(row);
}

std::optional<Account> FindAccount(Database::Access& access, std::int64_t userId) {
    Statement row = access.Bound(std::string(AccountColumns) + "WHERE id = ?", userId);
    if (!row.Step()) return std::nullopt;
    return ReadAccount(row);
}

std::optional<std::string> CheckSignUp(Database& database, std::string_view name, std::string_view password) {
    if (auto reason = CheckName(name)) return reason;
    if (auto reason = CheckNewPassword(password)) return reason;
    // Checked before the costly hash too, so that taken names cost nothing.
    if (IsNameTaken(database, name)) return std::string("Name is already taken.");
    return std::nullopt;
}

engine::Result<std::int64_t> InsertUser(Database& database, std::string_view name, std::string_view passwordHash,
                                        std::int64_t now) {
    // Held from the lookup through the insert, so no other holder of the lock can take the name in
    // between. It also makes LastInsertId below refer to this insert.
    Database::Access access = database.Lock();
    if (FindAccount(access, name)) return engine::Failure(std::string("Name is already taken."));
    if (!access.Run("INSERT INTO users (name, name_key, password_hash, created_at) VALUES (?, ?, ?, ?)", name,
                    NameKey(name), passwordHash, now)) {
        return engine::Failure(std::string("Account could not be created."));
    }
    std::int64_t id = access.LastInsertId();
    engine::log::Info("accounts", "account created userId={}", id);
    return id;
}

engine::Result<std::int64_t> AddUser(Database& database, std::string_view name, std::string_view password,
                                     PasswordParams params, std::int64_t now) {
    if (auto reason = CheckSignUp(database, name, password)) return engine::Failure(*reason);
    auto hash = HashPassword(password, params);
    // The slow hash runs between two separate locks, so another sign-up may take the name
    // meanwhile; InsertUser then returns the failure.
    if (!hash) return engine::Failure(std::string("Password could not be stored."));
    return InsertUser(database, name, *hash, now);
}

bool BanUser(Database& database, std::string_view name) {
    Database::Access access = database.Lock();
    auto account = FindAccount(access, name);
    if (!account) return false;
    // The ban and the removal of the sessions belong together: a failure in either statement
    // returns before Commit.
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
    // A blank name or an empty password returns the default outcome without counting as an
    // attempt.
    if (first == std::string::npos || password.empty()) return verified;
    // For two spaces, "Ann" and one space, first is 2 and the last letter is at 4, so the length
    // is 4 - 2 + 1 = 3.
    std::string name = typedName.substr(first, typedName.find_last_not_of(" \t\r\n") - first + 1);
    std::int64_t now = context.Now();
    // Attempts are counted under the folded key, so changing the case of a name does not open a
    // fresh count.
    std::string nameKey = NameKey(name);
    // Each attempt counts before its password is checked, so attempts made at once stop at the
    // limit too; the ones that turn out right are taken back.
    if (!context.nameLimiter.TryRecord(nameKey, now)) {
        verified.outcome = CredentialCheck::Limited;
        return verified;
    }
    if (!context.addressLimiter.TryRecord(address, now)) {
        // The address was refused, so the attempt already recorded for the name is taken back.
        context.nameLimiter.Forgive(nameKey);
        verified.outcome = CredentialCheck::Limited;
        return verified;
    }
    std::optional<Account> account;
    {
        // The block releases the database before the password check, so other requests don't wait
        // for the hash.
        Database::Access access = context.database->Lock();
        account = FindAccount(access, name);
    }
    // An unknown name is checked against a dummy hash, so it costs a hash as a known one does and
    // the response time does not tell which names exist.
    auto checked = context.hashPool.Verify(account ? account->passwordHash : context.dummyHash, password);
    if (!checked) {  // not checked: the attempt does not count
        context.nameLimiter.Forgive(nameKey);
        context.addressLimiter.Forgive(address);
        verified.outcome = CredentialCheck::Busy;
        return verified;
    }
    bool isMatch = checked->get();
    // The account is tested too, because a match with the dummy hash must not count. Both attempts
    // stay recorded.
    if (!account || !isMatch) {
        verified.outcome = CredentialCheck::Wrong;
        return verified;
    }
    // A success clears the name's whole count but takes back just this one attempt for the
    // address. Earlier failures from there still count, so logging in to one account does not
    // reset the limit for guessing others.
    context.nameLimiter.Clear(nameKey);
    context.addressLimiter.Forgive(address);
    verified.outcome = CredentialCheck::Ok;
    verified.account = std::move(*account);
    return verified;
}

}  // namespace backend
