#pragma once

namespace net {

/// Makes libsodium ready (safe to call often, from any thread). Aborts when it cannot start:
/// keys from a broken random source must never be used.
void InitSodium();

}  // namespace net
