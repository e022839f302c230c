#pragma once

// Internal to engine/web: the curl handles behind a WebRequest. Included by this module's
// sources only.

#include "engine/web/WebRequest.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <string>

namespace engine::web {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct WebRequest::Impl {
    /// The body curl sends from; overwritten once the transfer is over (it may hold a password).
    std::string postBody;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::string url;
    std::size_t maxBodyBytes = 0;
    bool isBodyTooLarge = false;
    bool isInMulti = false;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();
};

}  // namespace engine::web
