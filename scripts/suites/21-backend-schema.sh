#!/usr/bin/env bash
# Backend schema tests, in two parts:
#  1. SQL: a throwaway PostgreSQL 15 cluster in a temp folder (Unix socket
#     only), every backend/schema/*.sql applied in name order, each in its own
#     transaction, then the pgTAP files of backend/schema-tests run by pg_prove
#     as different users under row-level security;
#  2. wire: a private backend (scripts/backend up, its own data folder) and
#     backend/schema-tests/wire/*.test.mjs through supabase-js against it.
# Everything started is stopped and removed however the run ends.
# test-run: cores=1 minutes=1
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pg_bin=/usr/lib/postgresql/15/bin

for tool in "$pg_bin/initdb" "$pg_bin/pg_ctl" psql pg_prove; do
  command -v "$tool" >/dev/null || { echo "backend-schema: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/plinthwick-schema.XXXXXX)"
chmod 755 "$work"
# PostgreSQL refuses to run as root: the server runs as the postgres user.
as_server=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres "$work"
  as_server=(runuser -u postgres --)
fi

source "$root/scripts/lib/private-backend.sh"
stop_everything() {
  private_backend_down
  "${as_server[@]}" "$pg_bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop_everything EXIT

"${as_server[@]}" "$pg_bin/initdb" -D "$work/data" -U postgres --auth=trust --no-sync \
  --encoding=UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1 \
  || { cat "$work/initdb.log" >&2; exit 1; }
"${as_server[@]}" "$pg_bin/pg_ctl" -D "$work/data" -w -l "$work/server.log" \
  -o "-c listen_addresses='' -c unix_socket_directories='$work' -c fsync=off" start >/dev/null \
  || { cat "$work/server.log" >&2; exit 1; }

export PGHOST="$work" PGUSER=postgres PGDATABASE=plinthwick PGOPTIONS="-c client_min_messages=warning"
psql -X -q -d postgres -c 'create database plinthwick'

for migration in "$root"/backend/schema/*.sql; do
  psql -X -q -1 -v ON_ERROR_STOP=1 -f "$migration" >/dev/null \
    || { echo "backend-schema: migration $(basename "$migration") failed" >&2; exit 1; }
done

# Test tooling lives in its own schemas so that public holds only the app's objects.
psql -X -q -v ON_ERROR_STOP=1 <<'SQL'
create schema tap;
create extension pgtap schema tap;
grant usage on schema tap to public;
SQL
psql -X -q -1 -v ON_ERROR_STOP=1 -f "$root/backend/schema-tests/helpers/setup.sql" >/dev/null

status=0
# PG_PROVE_FLAGS=-v lists every assertion.
PGOPTIONS="$PGOPTIONS -c search_path=public,tap,tests" pg_prove ${PG_PROVE_FLAGS:-} --ext .sql "$root"/backend/schema-tests/*.sql \
  || status=1

if private_backend_up "$work/backend" 2>"$work/backend-up.log"; then
  node --test ${PLINTHWICK_SUITE_CORES:+--test-concurrency="$PLINTHWICK_SUITE_CORES"} \
    "$root"/backend/schema-tests/wire/*.test.mjs || status=1
else
  echo "backend-schema: the backend did not start (is the server built? scripts/build):" >&2
  cat "$work/backend-up.log" >&2
  status=1
fi
exit "$status"
