#!/usr/bin/env bash
# Fails when a lower layer includes a higher one: engine/ may not include net/ or game/, net/ may
# not include game/, and the backend may use only game/dto of the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
status=0
check() {
  local folder="$1" pattern="$2" what="$3"
  local hits
  hits=$(grep -rnE "#include \"($pattern)" "$folder" --include='*.hpp' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "layer violation: $what"
    echo "$hits"
    status=1
  fi
}
check engine 'net/|game/' "engine/ includes net/ or game/"
check net 'game/' "net/ includes game/"
check backend 'game/(network|lobby|player|match|model|data)|net/' "backend/ includes the game beyond game/dto"
exit "$status"
