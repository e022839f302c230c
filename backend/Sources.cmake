find_package(OpenSSL REQUIRED)
add_library(qv_backend STATIC
  AccessLog.cpp
  Accounts.cpp
  AuthRoutes.cpp
  BodyRead.cpp
  Context.cpp
  CosmeticsRoutes.cpp
  Database.cpp
  FriendsRoutes.cpp
  HashPool.cpp
  Http.cpp
  HttpConnection.cpp
  HttpListener.cpp
  InventoryRoutes.cpp
  PagesRoutes.cpp
  RateLimiter.cpp
  RequestHead.cpp
  Secrets.cpp
  Server.cpp
  Sessions.cpp
  StatsRoutes.cpp
  TlsContext.cpp
  TlsSession.cpp
)
target_include_directories(qv_backend PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(qv_backend
  PUBLIC qv_engine_log qv_engine_json qv_game_dto tl::expected
  PRIVATE qv_warnings qv_engine_strings PkgConfig::HTTPLIB PkgConfig::SQLITE PkgConfig::SODIUM OpenSSL::SSL Threads::Threads)
