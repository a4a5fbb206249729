#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavelin on its database.
# When its SQLite database does not exist yet, the setup tool first creates it
# (by default in the data folder, ~/.local/share/Tavelin/Database) and asks
# for the first user's name and password.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

bin="$root/build"
# The SQLite file that the program opens; nothing for a PostgreSQL database.
db="$("$bin/tavelin-setup" --print-file)"
if [[ -n "$db" && ! -f "$db" ]]; then
    # Earlier versions kept the database in the build folder, which a clean
    # rebuild deletes. Never start an empty database beside it.
    old="$bin/Database/Tavelin.db"
    if [[ -f "$old" ]]; then
        cat >&2 <<EOF
The office's data is still in the build folder:
    $old
Tavelin now keeps its database in the data folder, outside the build folder:
    $db
Move the database there before going on (with Tavelin closed), together with
its -wal and -shm files where they exist:
    (umask 077 && mkdir -p "$(dirname "$db")/Backup")
    mv "$old" "$db"
    mv "$old-wal" "$db-wal"   # if it exists
    mv "$old-shm" "$db-shm"   # if it exists
Then run this command again. Nothing was created or changed.
EOF
        exit 1
    fi
    echo "No database yet at $db: creating it."
    "$bin/tavelin-setup"
fi
exec "$bin/tavelin"
