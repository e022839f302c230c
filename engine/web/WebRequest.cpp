/*
 * Holds the request's outcome, which Finish sets once, and wipes the sent body on destruction.
 */
#include "engine/web/WebRequest.hpp"

#include "engine/strings/Wipe.hpp"
#include "engine/web/CurlHandles.hpp"

namespace engine::web {

WebRequest::WebRequest(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

WebRequest::Impl::~Impl() { strings::Wipe(postBody); }

WebRequest::~WebRequest() = default;

const std::string& WebRequest::Url() const { return impl->url; }

void WebRequest::Abort() { Finish(WebResult::ConnectionError, 0, "aborted"); }

void WebRequest::Finish(WebResult finalResult, long finalStatus, std::string errorText) {
    // The first outcome stands: a transfer completing after Abort cannot turn "aborted" into a
    // success.
    if (isDone) return;
    isDone = true;
    result = finalResult;
    status = finalStatus;
    error = std::move(errorText);
}

}  // namespace engine::web
