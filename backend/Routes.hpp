#pragma once

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

struct Context;

using Handler = void (*)(Context&, const httplib::Request&, httplib::Response&);

/// A handler with the shared context bound, in the form the HTTP server takes.
inline auto Bind(Context& context, Handler handler) {
    return [&context, handler](const httplib::Request& request, httplib::Response& response) {
        handler(context, request, response);
    };
}

/// Each resource's handlers, registered on the HTTP server; one file each.
void RegisterAuthRoutes(httplib::Server& server, Context& context);
void RegisterStatsRoutes(httplib::Server& server, Context& context);
void RegisterCosmeticsRoutes(httplib::Server& server, Context& context);
void RegisterInventoryRoutes(httplib::Server& server, Context& context);
void RegisterFriendsRoutes(httplib::Server& server, Context& context);
void RegisterPagesRoutes(httplib::Server& server, Context& context);

}  // namespace backend
