#!/usr/bin/env bash
# Installs the Debian packages that Tavelin needs and that are missing (only those).
#   scripts/install-deps.sh [--test|--bench]     --test adds what the tests need,
#                                                --bench what the benchmark runs beside the program
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
          libqt6sql6-psql libsodium-dev libsqlite3-dev libpq-dev libgl-dev fonts-liberation2
          xdg-utils)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(postgresql sqlite3)
elif [[ "${1:-}" == "--bench" ]]; then
    packages+=(sqlite3 postgresql-client time)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
