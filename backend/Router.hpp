#pragma once

// Internal to backend/: included by its sources only.

#include <httplib.h>

namespace backend {

/// The HTTP server's routes, handlers and logger, serving requests that the listener has already
/// received and framed; the listener owns the sockets.
class Router : public httplib::Server {
public:
    // The library streams a content provider's answer only while its own listening socket is
    // valid; the router has none (and is never stopped), so it is marked as serving.
    Router() { svr_sock_ = ServingMark; }

    /// Answers the one request `stream` holds; false when the answer could not be written.
    bool Serve(httplib::Stream& stream, bool isLastRequest, bool& isClosedByClient) {
        return process_request(stream, isLastRequest, isClosedByClient, {});
    }

private:
    static constexpr socket_t ServingMark = 0;
};

}  // namespace backend
