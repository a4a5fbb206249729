#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest, headless.
# The database tests then run a second time against a PostgreSQL server that
# this script starts itself (its own data folder under the build tree,
# loopback only) and stops at the end, also when tests fail.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test || exit 1
"$root/scripts/build.sh" || exit 1

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
cd "$root/build" || exit 1

status=0
echo "== Tests on SQLite"
ctest --output-on-failure -j"$(nproc)" || status=1

echo "== A database made by the setup tool, opened by the sqlite3 program"
check_sqlite_file() {
    local dir db out
    dir="$(mktemp -d)"
    db="$dir/Database/Tavelin.db"
    printf 'Admin\nsecret\n' | XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" "$root/build/tavelin-setup" \
        --driver QSQLITE --file "$db" >/dev/null 2>&1 || { echo "setup failed"; rm -rf "$dir"; return 1; }
    out="$(sqlite3 "$db" 'PRAGMA integrity_check;' 2>&1)" || { echo "$out"; rm -rf "$dir"; return 1; }
    [[ "$out" == ok ]] || { echo "integrity_check: $out"; rm -rf "$dir"; return 1; }
    out="$(sqlite3 "$db" "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1);
                          VACUUM INTO '$dir/copy.db';" 2>&1)" || { echo "$out"; rm -rf "$dir"; return 1; }
    out="$(sqlite3 "$dir/copy.db" 'PRAGMA integrity_check; SELECT DocType FROM DocumentType;' 2>&1)"
    [[ "$out" == $'ok\nLetter' ]] || { echo "copy: $out"; rm -rf "$dir"; return 1; }
    rm -rf "$dir"
}
if check_sqlite_file; then echo "sqlite3: integrity_check, INSERT and VACUUM INTO passed"; else status=1; fi

pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
pgdata="$root/build/pgdata"
as_pg=()
if [[ $(id -u) -eq 0 ]]; then
    as_pg=(runuser -u postgres --)
fi
stop_pg() {
    if [[ -f "$pgdata/postmaster.pid" ]]; then
        "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null 2>&1 || true
    fi
}
trap stop_pg EXIT
trap 'stop_pg; exit 1' INT TERM

echo "== Tests on PostgreSQL"
stop_pg
rm -rf "$pgdata"
mkdir -p "$pgdata"
if [[ $(id -u) -eq 0 ]]; then
    # The server runs as the postgres user, which must reach the data folder;
    # a checkout in a private folder gets a data folder of its own instead.
    if ! runuser -u postgres -- test -x "$root/build"; then
        rmdir "$pgdata"
        pgdata="$(mktemp -d /tmp/tavelin-pgdata.XXXXXX)"
        echo "(the build tree is private to its owner: server data in $pgdata)"
    fi
    chown postgres: "$pgdata"
fi
pwfile="$(mktemp)"
password="tv-$RANDOM-$RANDOM-$RANDOM"
echo "$password" > "$pwfile"
chmod 644 "$pwfile"
port=$((20000 + RANDOM % 20000))
if ! "${as_pg[@]}" "$pgbin/initdb" -D "$pgdata" -U tavelin --pwfile="$pwfile" --auth=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$root/build/pg-initdb.log" 2>&1; then
    cat "$root/build/pg-initdb.log"; rm -f "$pwfile"; exit 1
fi
rm -f "$pwfile"
if ! "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdata" -w -l "$pgdata/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $pgdata -c fsync=off" start >/dev/null; then
    cat "$pgdata/server.log"; exit 1
fi
TAVELIN_TEST_DRIVER=QPSQL TAVELIN_TEST_PG_HOST=127.0.0.1 TAVELIN_TEST_PG_PORT=$port \
TAVELIN_TEST_PG_USER=tavelin TAVELIN_TEST_PG_PASSWORD="$password" \
    ctest --output-on-failure -L db -j"$(nproc)" || status=1

stop_pg
trap - EXIT INT TERM
if [[ "$pgdata" == /tmp/tavelin-pgdata.* ]]; then rm -rf "$pgdata"; fi
if [[ $status -eq 0 ]]; then echo "All tests passed on SQLite and PostgreSQL."; fi
exit $status
