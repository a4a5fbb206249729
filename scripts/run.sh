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
    # rebuild deletes. Never start an empty database beside it: neither in
    # the data folder nor in a file that the setting File names.
    old="$bin/Database/Tavelin.db"
    if [[ -f "$old" ]]; then
        # The file the program opens when File is not set ("Where the data
        # lives" in the README); any other one is the setting's.
        if [[ "$db" == "${XDG_DATA_HOME:-$HOME/.local/share}/Tavelin/Database/Tavelin.db" ]]; then
            where="Tavelin now keeps its database in the data folder, outside the build folder:"
        else
            where="The setting File (group Database) names this database file, which does not exist:"
        fi
        cat >&2 <<EOF
The office's data is still in the build folder:
    $old
$where
    $db
Move the database there before going on (with Tavelin closed), together with
its -wal and -shm files where they exist, readable by you only:
    (umask 077 && mkdir -p "$(dirname "$db")/Backup")
    for end in "" -wal -shm; do
        if [ -e "$old\$end" ]; then mv "$old\$end" "$db\$end" && chmod 600 "$db\$end"; fi
    done
Then run this command again. Nothing was created or changed.
EOF
        exit 1
    fi
    echo "No database yet at $db: creating it."
    "$bin/tavelin-setup"
fi
exec "$bin/tavelin"
