#pragma once

#include "engine/core/Result.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

/// One prepared statement in use: bound, stepped, read, then reset for the next user. Obtained
/// from Database::Access only, so it is used while the database lock is held.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    void Bind(int index, std::int64_t value);
    void Bind(int index, int value) { Bind(index, static_cast<std::int64_t>(value)); }
    void Bind(int index, std::string_view value);
    void Bind(int index, const std::string& value) { Bind(index, std::string_view(value)); }
    void Bind(int index, const char* value) { Bind(index, std::string_view(value)); }

    /// True while a row is available; false when done or failed (see IsOk).
    bool Step();
    [[nodiscard]] std::int64_t Int(int column) const;
    [[nodiscard]] std::string Text(int column) const;
    [[nodiscard]] bool IsOk() const { return isOk; }

private:
    sqlite3_stmt* statement;
    bool isOk = true;
};

/// The SQLite file behind the backend: WAL journal, versioned migrations, statements cached and
/// prepared once. Every use goes through Lock(), which serialises the connection's users; a
/// Transaction on that access makes a read-modify-write atomic.
class Database {
public:
    static engine::Result<std::unique_ptr<Database>> Open(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    class Access {
    public:
        explicit Access(Database& database);

        [[nodiscard]] Statement Prepare(std::string_view sql);

        /// Runs a statement that returns no rows; false (and a log line) on failure.
        template <class... Args>
        bool Run(std::string_view sql, const Args&... args) {
            Statement statement = Bound(sql, args...);
            while (statement.Step()) {
            }
            return statement.IsOk();
        }

        /// First column of the first row, if any.
        template <class... Args>
        std::optional<std::int64_t> QueryInt(std::string_view sql, const Args&... args) {
            Statement statement = Bound(sql, args...);
            if (!statement.Step()) return std::nullopt;
            return statement.Int(0);
        }

        template <class... Args>
        Statement Bound(std::string_view sql, const Args&... args) {
            Statement statement = Prepare(sql);
            int index = 1;
            (statement.Bind(index++, args), ...);
            return statement;
        }

        [[nodiscard]] std::int64_t LastInsertId() const;
        [[nodiscard]] int Changes() const;

    private:
        friend class Transaction;
        Database& database;
        std::unique_lock<std::mutex> lock;
    };

    [[nodiscard]] Access Lock() { return Access(*this); }

private:
    friend class Access;
    Database() = default;
    bool Migrate();
    bool ExecScript(const char* sql);

    sqlite3* connection = nullptr;
    std::mutex mutex;
    std::unordered_map<std::string, sqlite3_stmt*> cache;
};

/// BEGIN IMMEDIATE on creation; rolls back unless Commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database::Access& access);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] bool IsOpen() const { return isOpen; }
    [[nodiscard]] bool Commit();

private:
    Database::Access& access;
    bool isOpen = false;
};

}  // namespace backend
