/*
 * Wraps one SQLite connection that all threads share. Open prepares the file, connects, sets the
 * connection up and brings the schema up to date before anyone gets the database. From then on
 * work goes through an Access, which holds the mutex while it lives and hands out statements from
 * a cache. Statements and transactions must therefore end before their Access does. A failed
 * statement is logged and reported by its return value.
 */
#include "backend/Database.hpp"

#include "engine/log/Log.hpp"
#include "engine/strings/CaseMapping.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace backend {
namespace {

// Append only: the database's user_version counts the steps already applied.
constexpr std::array<const char*, 2> Migrations = {
    R"sql(
    CREATE TABLE users (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        name TEXT NOT NULL UNIQUE COLLATE NOCASE,
        password_hash TEXT NOT NULL,
        level INTEGER NOT NULL DEFAULT 1,
        won_matches INTEGER NOT NULL DEFAULT 0,
        gold INTEGER NOT NULL DEFAULT 0,
        is_banned INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL
    );
    CREATE TABLE sessions (
        token_hash TEXT PRIMARY KEY,
        session_hash TEXT NOT NULL,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        last_seen INTEGER NOT NULL
    );
    CREATE INDEX sessions_by_user ON sessions(user_id);
    CREATE TABLE inventory (
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        slot_index INTEGER NOT NULL,
        item_id INTEGER NOT NULL,
        amount INTEGER NOT NULL,
        PRIMARY KEY (user_id, slot_index)
    );
    CREATE TABLE equipment (
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        equipment_type INTEGER NOT NULL,
        item_id INTEGER NOT NULL,
        PRIMARY KEY (user_id, equipment_type)
    );
    CREATE TABLE cosmetics (
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        item_id INTEGER NOT NULL,
        PRIMARY KEY (user_id, item_id)
    );
    CREATE TABLE friend_links (
        requester_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        addressee_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        is_accepted INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (requester_id, addressee_id)
    );
    CREATE TABLE reports (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        reporter_id INTEGER,
        reported_name TEXT NOT NULL,
        reason TEXT NOT NULL,
        context TEXT NOT NULL,
        created_at INTEGER NOT NULL
    );
    )sql",
    // Names compare without case beyond ASCII through a folded key. Accounts stored before may
    // share a key; they keep logging in under their own spelling.
    R"sql(
    ALTER TABLE users ADD COLUMN name_key TEXT NOT NULL DEFAULT '';
    UPDATE users SET name_key = fold_case(name);
    CREATE INDEX users_by_name_key ON users(name_key);
    CREATE INDEX reports_by_reporter ON reports(reporter_id, reported_name);
    )sql",
};

// fold_case(text): the case-folded key of a text, for the migration that stores name keys.
void FoldCaseFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    // The text is asked for before its size, because that call may convert the value and the size
    // must be that of the UTF-8 form.
    const auto* text = sqlite3_value_text(arguments[0]);
    int bytes = sqlite3_value_bytes(arguments[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    std::string folded = engine::strings::FoldCase(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)));
    // SQLITE_TRANSIENT makes SQLite copy the text, since folded is gone when this returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// SQLite gives its journal and WAL files the permissions of the database file, so creating that
// file for the owner alone keeps all of them private.
bool CreatePrivately(const std::string& path) {
    if (path.empty() || path == ":memory:") return true;  // no file of its own
    // The permissions apply only when this call creates the file; a file that exists keeps its
    // own. A failure leaves errno set for the message in Open.
    int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) return false;
    ::close(file);
    return true;
}

}  // namespace

// A null statement, from a failed prepare, counts as failed from the start: Bind does nothing and
// Step returns false.
Statement::Statement(sqlite3_stmt* statement) : statement(statement), isOk(statement != nullptr) {}

// The cache owns the statement, so it is reset for its next use and not finalized. Clearing the
// bindings keeps old values from reaching that use.
Statement::~Statement() {
    if (!statement) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// Leaves the source without a statement, so that its destructor does not reset the one now in use
// here.
Statement::Statement(Statement&& other) noexcept : statement(other.statement), isOk(other.isOk) {
    other.statement = nullptr;
}

void Statement::Bind(int index, std::int64_t value) {
    if (statement && sqlite3_bind_int64(statement, index, value) != SQLITE_OK) isOk = false;
}

// SQLite copies the text, so the view need not outlive this call.
void Statement::Bind(int index, std::string_view value) {
    if (statement && sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                       SQLITE_TRANSIENT) != SQLITE_OK) {
        isOk = false;
    }
}

// False means either no more rows or a failure; isOk tells them apart. A failed bind also ends
// here, so a statement never runs with a parameter that could not be set.
bool Statement::Step() {
    if (!statement || !isOk) return false;
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) {
        isOk = false;
        engine::log::Error("db", "statement failed: {}", sqlite3_errmsg(sqlite3_db_handle(statement)));
    }
    return false;
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(statement, column); }

// Copied with its byte count, because SQLite's pointer is good only until the next step or reset.
// NULL becomes an empty string.
std::string Statement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement, column);
    int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)) : std::string();
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::string& path) {
    std::unique_ptr<Database> database(new Database());
    if (!CreatePrivately(path)) {
        return engine::Failure(fmt::format("cannot open database {}: {}", path, std::strerror(errno)));
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // SQLite usually hands out a connection even when opening fails. It holds the reason, and the
    // destructor closes it; it is null only when there was no memory for it.
    if (sqlite3_open_v2(path.c_str(), &database->connection, flags, nullptr) != SQLITE_OK) {
        std::string reason = database->connection ? sqlite3_errmsg(database->connection) : "out of memory";
        return engine::Failure(fmt::format("cannot open database {}: {}", path, reason));
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(database->connection, 5000);
    // Must come before Migrate, whose second step calls fold_case.
    if (sqlite3_create_function(database->connection, "fold_case", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                &FoldCaseFunction, nullptr, nullptr) != SQLITE_OK) {
        return engine::Failure(std::string("cannot configure database ") + path);
    }
    // SQLite sets foreign_keys per connection, so it is needed at each opening; without it the ON
    // DELETE CASCADE rules would do nothing.
    if (!database->ExecScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; "
                              "PRAGMA synchronous=NORMAL;")) {
        return engine::Failure(std::string("cannot configure database ") + path);
    }
    if (!database->Migrate()) return engine::Failure(std::string("cannot migrate database ") + path);
    return database;
}

Database::~Database() {
    // Statements go first, since sqlite3_close refuses to close a connection that still has some.
    for (auto& [sql, statement] : cache) sqlite3_finalize(statement);
    sqlite3_close(connection);
}

bool Database::ExecScript(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(connection, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        engine::log::Error("db", "script failed: {}", message ? message : "unknown");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// A new database has version 0 and runs both steps; one at version 1 starts at index 1 and only
// gains the name keys; at 2 nothing runs. Each step commits together with its new version number,
// so an interrupted start leaves a step either fully applied or not at all, and the next start
// resumes there.
bool Database::Migrate() {
    Access access(*this);
    auto version = access.QueryInt("PRAGMA user_version");
    if (!version) return false;
    for (std::size_t step = static_cast<std::size_t>(*version); step < Migrations.size(); ++step) {
        if (!ExecScript("BEGIN IMMEDIATE")) return false;
        std::string bump = fmt::format("PRAGMA user_version={}", step + 1);
        if (!ExecScript(Migrations[step]) || !ExecScript(bump.c_str()) || !ExecScript("COMMIT")) {
            ExecScript("ROLLBACK");
            return false;
        }
        engine::log::Info("db", "schema migrated to version {}", step + 1);
    }
    return true;
}

Database::Access::Access(Database& database) : database(database), lock(database.mutex) {}

// Statements are cached by their exact SQL text, so values belong in parameters: each new text
// stays prepared until the database closes. Two Statements of the same text share one handle and
// must not be alive together, or one would reset the other. A failed prepare is not cached and is
// tried again next time.
Statement Database::Access::Prepare(std::string_view sql) {
    std::string key(sql);
    auto found = database.cache.find(key);
    if (found != database.cache.end()) return Statement(found->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database.connection, key.c_str(), static_cast<int>(key.size()), &statement, nullptr) !=
        SQLITE_OK) {
        engine::log::Error("db", "prepare failed: {}", sqlite3_errmsg(database.connection));
        return Statement(nullptr);
    }
    database.cache.emplace(std::move(key), statement);
    return Statement(statement);
}

// Belongs to the connection, not the caller, so it must be read under the same Access as the
// insert; after a release another thread's insert could have replaced it.
std::int64_t Database::Access::LastInsertId() const { return sqlite3_last_insert_rowid(database.connection); }

// Counts the rows of the latest INSERT, UPDATE or DELETE; rows removed by a cascade are not
// included.
int Database::Access::Changes() const { return sqlite3_changes(database.connection); }

// IMMEDIATE takes the write lock at the start, so what is read inside cannot be changed by another
// connection before the commit. If it cannot begin, Commit returns false.
Transaction::Transaction(Database::Access& access) : access(access) { isOpen = access.Run("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (isOpen) static_cast<void>(access.Run("ROLLBACK"));
}

bool Transaction::Commit() {
    if (!isOpen) return false;
    // Cleared first so that the destructor does not roll back again. A COMMIT that fails can leave
    // the transaction open, and the shared connection could then not begin another, hence the
    // rollback below.
    isOpen = false;
    if (access.Run("COMMIT")) return true;
    static_cast<void>(access.Run("ROLLBACK"));
    return false;
}

}  // namespace backend
