#pragma once

#include "engine/json/Json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

/// Error answers are short plain text (the game shows them as they are).
void ReplyText(httplib::Response& response, int status, std::string_view text);
void ReplyJson(httplib::Response& response, const engine::json::Value& value);
/// 503 with a short reason: the password hashing queue is full.
void ReplyBusy(httplib::Response& response);

template <class T>
void ReplyRecord(httplib::Response& response, const T& record) {
    ReplyJson(response, engine::json::ToValue(record));
}

[[nodiscard]] const std::string& RequestBody(const httplib::Request& request);
[[nodiscard]] std::string RequestHeader(const httplib::Request& request, const char* name);
[[nodiscard]] std::string RemoteAddress(const httplib::Request& request);

/// The JSON body as a record; otherwise answers 400 and gives nothing.
template <class T>
std::optional<T> ReadBody(const httplib::Request& request, httplib::Response& response) {
    auto read = engine::json::FromJson<T>(RequestBody(request));
    if (read.IsNoRecord()) {
        ReplyText(response, 400, "Request body required.");
        return std::nullopt;
    }
    if (read.IsUnreadable()) {
        ReplyText(response, 400, "Invalid JSON body.");
        return std::nullopt;
    }
    return std::move(read.record);
}

/// Text made safe for HTML element content and attribute values.
[[nodiscard]] std::string EscapeHtml(std::string_view text);

/// True when the JSON body is an object holding `key`; otherwise answers 400.
[[nodiscard]] bool RequireKey(const httplib::Request& request, httplib::Response& response, const char* key);

}  // namespace backend
