#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavelin on its SQLite database.
# When that database does not exist yet, the setup tool first creates it and
# asks for the first user's name and password.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

bin="$root/build"
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Tavelin/Tavelin.conf"
driver="$(sed -n '/^\[Database\]/,/^\[/s/^Driver=//p' "$conf" 2>/dev/null || true)"
db="$(sed -n '/^\[Database\]/,/^\[/s/^File=//p' "$conf" 2>/dev/null || true)"
db="${db:-$bin/Database/Tavelin.db}"
if [[ "${driver:-QSQLITE}" != "QPSQL" && ! -f "$db" ]]; then
    echo "No database yet at $db: creating it."
    "$bin/tavelin-setup" --driver QSQLITE --file "$db"
fi
exec "$bin/tavelin"
