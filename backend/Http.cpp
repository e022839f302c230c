/*
 * Builds the plain-text and JSON answers of the routes and checks request bodies before handlers
 * use them. The small request accessors let the templates in the header work with httplib types
 * that are only declared there.
 */
#include "backend/Http.hpp"

#include <httplib.h>

namespace backend {

void ReplyText(httplib::Response& response, int status, std::string_view text) {
    response.status = status;
    response.set_content(std::string(text), "text/plain; charset=utf-8");
}

void ReplyJson(httplib::Response& response, const engine::json::Value& value) {
    response.status = 200;
    response.set_content(engine::json::Dump(value), "application/json");
}

void ReplyBusy(httplib::Response& response) { ReplyText(response, 503, "Server busy. Try again shortly."); }

// The reference points into the request and lasts no longer than it does.
const std::string& RequestBody(const httplib::Request& request) { return request.body; }

std::string RequestHeader(const httplib::Request& request, const char* name) { return request.get_header_value(name); }

std::string RemoteAddress(const httplib::Request& request) { return request.remote_addr; }

// Goes through the input once, so an existing entity is escaped again: "&lt;" becomes "&amp;lt;".
// Text that is already escaped must not be passed in.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    // A lower bound only; the string grows when characters are replaced.
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool RequireKey(const httplib::Request& request, httplib::Response& response, const char* key) {
    engine::json::ParsedText parsed = engine::json::Parse(request.body);
    if (!parsed.error.empty() || !parsed.value.is_object()) {
        ReplyText(response, 400, "Invalid JSON body.");
        return false;
    }
    // A key holding null counts as missing. contains comes first, so the lookup is only made for a
    // key that exists.
    if (!parsed.value.contains(key) || parsed.value[key].is_null()) {
        ReplyText(response, 400, std::string(key) + " required.");
        return false;
    }
    return true;
}

}  // namespace backend
