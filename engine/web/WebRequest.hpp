#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::web {

enum class WebMethod { Get, PostJson, PostEmptyForm, PostNoBody };

/// How a finished request ended. ProtocolError: an answer with status 400 or above.
enum class WebResult { InProgress, ConnectionError, ProtocolError, Success };

/// What to send. Header values travel as given (an empty value is sent as an empty header).
struct WebRequestDef {
    WebMethod method = WebMethod::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;         // PostJson only; sent as UTF-8 with "Content-Type: application/json"
    int timeoutSeconds = 10;  // whole seconds; 0 or less takes the 10 s default
};

/// One request started by a WebClient. Shared between the client (until it finishes) and the
/// caller; read it on the thread that polls its client. Status is 0 when no answer arrived.
class WebRequest {
public:
    struct Impl;
    explicit WebRequest(std::unique_ptr<Impl> impl);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Cheap: a flag set when the request finished, failed or was aborted.
    [[nodiscard]] bool IsDone() const { return isDone; }
    [[nodiscard]] WebResult Result() const { return result; }
    /// Completed without a connection error and with a status below 400.
    [[nodiscard]] bool IsSuccess() const { return result == WebResult::Success; }
    [[nodiscard]] long Status() const { return status; }
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] const std::string& Body() const { return body; }
    [[nodiscard]] const std::string& Url() const;

    /// Ends the request now as a connection error "aborted"; the client lets go of it at its next
    /// poll and nothing more is received. Does nothing once done.
    void Abort();

    // For WebClient, which drives the transfer.
    Impl& Internals() { return *impl; }
    void Finish(WebResult finalResult, long finalStatus, std::string errorText);
    std::string& MutableBody() { return body; }

private:
    std::unique_ptr<Impl> impl;
    bool isDone = false;
    WebResult result = WebResult::InProgress;
    long status = 0;
    std::string error;
    std::string body;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine::web
