/*
 * Runs HTTP requests through one curl multi handle, moved on only when the owner calls Poll. Start
 * creates a request whose curl handle points back at it, Configure fills in the options, and the
 * request joins `running` once curl has accepted it. During Poll, WriteBody collects the answer,
 * Complete turns curl's code and the HTTP status into a WebResult, and Release drops what is done.
 * Curl keeps raw pointers into a request, so `running` shares ownership until Detach has taken the
 * handle out of the multi handle.
 */
#include "engine/web/WebClient.hpp"

#include "engine/log/Log.hpp"
#include "engine/strings/Wipe.hpp"
#include "engine/web/CurlHandles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace engine::web {
namespace {

constexpr int DefaultTimeoutSeconds = 10;
constexpr int MaxPassesPerPoll = 64;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The global setup must come before any other curl call; the once flag lets several clients be
// constructed, even on different threads, with a single setup.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Curl calls this for each piece of the answer, and any return other than the byte count makes it
// fail the transfer. The limit is tested before appending, so a body of exactly maxBodyBytes is
// kept and one byte more ends the request. The flag lets Complete report the size instead of
// curl's general write error.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    if (request->IsDone()) return 0;  // aborted: stop the transfer
    std::string& body = request->MutableBody();
    size_t bytes = size * count;
    if (body.size() + bytes > request->Internals().maxBodyBytes) {
        request->Internals().isBodyTooLarge = true;
        return 0;
    }
    body.append(data, bytes);
    return bytes;
}

// Names must be visible ASCII. A colon would end the name early, and a semicolon is how HeaderLine
// marks an empty value. CR or LF in a value would begin another header line, so either one rejects
// the header.
bool IsValidHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    bool isNameOk = std::all_of(name.begin(), name.end(),
                                [](unsigned char c) { return c > 32 && c < 127 && c != ':' && c != ';'; });
    bool isValueOk = value.find_first_of("\r\n") == std::string::npos;
    return isNameOk && isValueOk;
}

// curl drops a header written "Name:"; "Name;" sends it with an empty value.
std::string HeaderLine(const std::string& name, const std::string& value) {
    return value.empty() ? name + ";" : name + ": " + value;
}

// Curl returns the head of the list, normally the same pointer as before, so ownership is released
// before reset; reset alone would free the list just extended. On failure the old list is
// untouched and still owned.
bool AppendHeader(std::unique_ptr<curl_slist, ListDeleter>& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    list.release();
    list.reset(grown);
    return true;
}

}  // namespace

// `running` holds the requests curl may still write to; removing one before Detach could leave
// curl with dangling pointers.
struct WebClient::Impl {
    WebClientDef def;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::vector<WebRequestPtr> running;

    bool Configure(WebRequest& request, WebRequestDef& requestDef);
    void Complete(CURL* easy, CURLcode code);
    void Detach(WebRequest& request);
    void Release();
};

// Returns false for a bad header or a failed list allocation, and the request must then not be
// started. A PostJson body is moved out of requestDef and wiped there before the headers are
// checked, so the definition cannot be reused after either outcome.
bool WebClient::Impl::Configure(WebRequest& request, WebRequestDef& requestDef) {
    WebRequest::Impl& handles = request.Internals();
    CURL* easy = handles.easy.get();
    int timeoutSeconds = requestDef.timeoutSeconds > 0 ? requestDef.timeoutSeconds : DefaultTimeoutSeconds;
    curl_easy_setopt(easy, CURLOPT_URL, handles.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!def.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, def.caFile.c_str());
    // Curl writes to this buffer during the transfer, so it lives in the request and not on the
    // stack.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handles.errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);

    std::vector<std::string> lines;
    switch (requestDef.method) {
        case WebMethod::Get:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            break;
        case WebMethod::PostJson:
            lines.emplace_back("Content-Type: application/json");
            // Sent from a buffer of the request's own that is overwritten when the transfer ends,
            // and the caller's copy overwritten now.
            handles.postBody = requestDef.body;
            strings::Wipe(requestDef.body);
            // The explicit size lets a body contain zero bytes; without it curl would measure the
            // text with strlen. POSTFIELDS does not copy, so postBody must stay unchanged until
            // Detach.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(handles.postBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, handles.postBody.c_str());
            break;
        case WebMethod::PostEmptyForm:
            lines.emplace_back("Content-Type: application/x-www-form-urlencoded");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, "");
            break;
        case WebMethod::PostNoBody:
            // A header name with nothing after the colon tells curl to drop the form content type
            // it would otherwise add to a POST.
            lines.emplace_back("Content-Type:");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, "");
            break;
    }
    // Stops curl from sending "Expect: 100-continue" and waiting for a reply before a larger body.
    lines.emplace_back("Expect:");
    for (const auto& [name, value] : requestDef.headers) {
        if (!IsValidHeader(name, value)) return false;
        lines.push_back(HeaderLine(name, value));
    }
    for (const std::string& line : lines) {
        if (!AppendHeader(handles.headers, line)) return false;
    }
    // Curl does not copy the list, so the request owns it for as long as the transfer lasts.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handles.headers.get());
    return true;
}

// Finds the request through the pointer stored by Configure, records the outcome and detaches it.
// The entry stays in `running` until Release. If the request was already aborted, Finish keeps
// that earlier result.
void WebClient::Impl::Complete(CURL* easy, CURLcode code) {
    void* user = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
    auto* request = static_cast<WebRequest*>(user);
    if (!request) return;
    WebRequest::Impl& handles = request->Internals();
    if (code != CURLE_OK) {
        // The most specific text wins: the size limit, then curl's detailed message, then the
        // general text for the code.
        std::string text = handles.isBodyTooLarge           ? "answer too large"
                           : handles.errorBuffer[0] != '\0' ? std::string(handles.errorBuffer.data())
                                                            : std::string(curl_easy_strerror(code));
        request->Finish(WebResult::ConnectionError, 0, std::move(text));
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 0) {
            request->Finish(WebResult::ConnectionError, 0, "no answer");
        } else if (status >= 400) {
            request->Finish(WebResult::ProtocolError, status, fmt::format("HTTP {}", status));
        } else {
            request->Finish(WebResult::Success, status, "");
        }
    }
    Detach(*request);
}

// Can be called repeatedly: the flag guards the removal. The body is wiped only after curl has let
// go of the handle, since it may read from that buffer until then.
void WebClient::Impl::Detach(WebRequest& request) {
    WebRequest::Impl& handles = request.Internals();
    if (handles.isInMulti) {
        curl_multi_remove_handle(multi.get(), handles.easy.get());
        handles.isInMulti = false;
    }
    strings::Wipe(handles.postBody);
}

WebClient::WebClient(WebClientDef def) : impl(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl->def = std::move(def);
    impl->multi.reset(curl_multi_init());
    if (impl->multi) {
        // Zero would mean "no limit" to curl, so zero and negative settings become 1.
        long connections = std::max(1, impl->def.maxHostConnections);
        curl_multi_setopt(impl->multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, connections);
        // Keep every connection that may be busy at once for reuse.
        curl_multi_setopt(impl->multi.get(), CURLMOPT_MAXCONNECTS, connections);
    } else {
        log::Error("web", "curl multi handle could not be created");
    }
}

// Callers may keep their requests after the client is gone, so each is finished and its handle
// removed while the multi handle still exists.
WebClient::~WebClient() {
    for (const WebRequestPtr& request : impl->running) {
        request->Finish(WebResult::ConnectionError, 0, "aborted");
        impl->Detach(*request);
    }
}

// The caller always receives a request, never null; a failure before the transfer begins shows as
// one that is already done. Such a request never enters `running`, and its own destructor wipes
// the body.
WebRequestPtr WebClient::Start(WebRequestDef def) {
    auto handles = std::make_unique<WebRequest::Impl>();
    handles->url = def.url;
    handles->maxBodyBytes = impl->def.maxBodyBytes;
    handles->easy.reset(curl_easy_init());
    auto request = std::make_shared<WebRequest>(std::move(handles));
    if (!impl->multi || !request->Internals().easy) {
        request->Finish(WebResult::ConnectionError, 0, "web client unavailable");
        return request;
    }
    if (!impl->Configure(*request, def)) {
        request->Finish(WebResult::ConnectionError, 0, "invalid header");
        return request;
    }
    if (curl_multi_add_handle(impl->multi.get(), request->Internals().easy.get()) != CURLM_OK) {
        request->Finish(WebResult::ConnectionError, 0, "request could not be started");
        return request;
    }
    request->Internals().isInMulti = true;
    impl->running.push_back(request);
    return request;
}

WebRequestPtr WebClient::Get(std::string url, Headers headers, int timeoutSeconds) {
    return Start({.method = WebMethod::Get,
                  .url = std::move(url),
                  .headers = std::move(headers),
                  .body = {},
                  .timeoutSeconds = timeoutSeconds});
}

WebRequestPtr WebClient::PostJson(std::string url, std::string json, Headers headers, int timeoutSeconds) {
    return Start({.method = WebMethod::PostJson,
                  .url = std::move(url),
                  .headers = std::move(headers),
                  .body = std::move(json),
                  .timeoutSeconds = timeoutSeconds});
}

WebRequestPtr WebClient::PostEmptyForm(std::string url, Headers headers, int timeoutSeconds) {
    return Start({.method = WebMethod::PostEmptyForm,
                  .url = std::move(url),
                  .headers = std::move(headers),
                  .body = {},
                  .timeoutSeconds = timeoutSeconds});
}

WebRequestPtr WebClient::PostNoBody(std::string url, Headers headers, int timeoutSeconds) {
    return Start({.method = WebMethod::PostNoBody,
                  .url = std::move(url),
                  .headers = std::move(headers),
                  .body = {},
                  .timeoutSeconds = timeoutSeconds});
}

// Detaches first and erases second, because erasing may drop the last reference and destroy the
// curl handle.
void WebClient::Impl::Release() {
    for (const WebRequestPtr& request : running) {
        if (request->IsDone()) Detach(*request);
    }
    std::erase_if(running, [](const WebRequestPtr& request) { return request->IsDone(); });
}

void WebClient::Poll() {
    if (!impl->multi) return;
    impl->Release();  // aborted ones leave before any more bytes arrive
    // One pass may only connect, or send a request whose answer is already there: go on while any
    // socket is ready, within a bound so that a fast stream cannot hold the frame.
    for (int pass = 0; pass < MaxPassesPerPoll; ++pass) {
        int stillRunning = 0;
        curl_multi_perform(impl->multi.get(), &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(impl->multi.get(), &queued)) {
            // Both arguments are read before Complete runs; removing the handle there invalidates
            // `message`.
            if (message->msg == CURLMSG_DONE) impl->Complete(message->easy_handle, message->data.result);
        }
        int readySockets = 0;
        // The zero time-out makes this a check rather than a wait: the loop goes on only if a
        // socket is ready at this moment.
        if (stillRunning == 0 || curl_multi_wait(impl->multi.get(), nullptr, 0, 0, &readySockets) != CURLM_OK ||
            readySockets == 0) {
            break;
        }
    }
    impl->Release();
}

// Polls the whole client, so other running requests advance and may finish here too.
WebRequestPtr WebClient::SendBlocking(WebRequestDef def) {
    int timeoutSeconds = def.timeoutSeconds > 0 ? def.timeoutSeconds : DefaultTimeoutSeconds;
    WebRequestPtr request = Start(std::move(def));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!request->IsDone()) {
        Poll();
        if (request->IsDone()) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            request->Finish(WebResult::ConnectionError, 0, "timed out");
            // This extra poll releases the request just timed out, so it is no longer counted as
            // running.
            Poll();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return request;
}

// Includes aborted requests until the next Poll releases them.
std::size_t WebClient::RunningCount() const { return impl->running.size(); }

}  // namespace engine::web
