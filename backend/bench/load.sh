#!/usr/bin/env bash
# On-demand load benchmark: REST clients (reads and writes mixed) and
# realtime subscribers (every write fans out to all of them) against one
# server for a while, first with 10 clients, then with the full load.
# Reports errors, REST latency p50/p99, the changes each subscriber heard
# (or whether it was told to reload), commit-to-delivery time and the
# server's resident memory every 10 s. Starts a private backend in a
# temporary data folder and stops it afterwards.
#   backend/bench/load.sh [rest clients=200] [subscribers=500] [seconds=60]
# Figures measured so far are in docs/benchmarks.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export PLINTHWICK_BUILD_DIR="${PLINTHWICK_BUILD_DIR:-$root/build}"
[[ -d $root/backend/wire-tests/node_modules/ws ]] || { echo "bench: run scripts/setup first" >&2; exit 1; }

export PLINTHWICK_BACKEND_DIR="$(mktemp -d /tmp/plinthwick-bench.XXXXXX)"
cleanup() { "$root/scripts/backend" down || true; rm -rf "$PLINTHWICK_BACKEND_DIR"; }
trap cleanup EXIT
while IFS= read -r line; do export "${line?}"; done < <("$root/scripts/backend" up)
"$root/scripts/backend" psql -v ON_ERROR_STOP=1 -q <<'SQL'
create table public.bench_load (id bigint generated always as identity primary key, body text not null);
create policy read_all on public.bench_load for select using (true);
create policy write_all on public.bench_load for insert with check (true);
insert into public.bench_load (body) select 'row ' || i from generate_series(1, 1000) i;
alter publication supabase_realtime add table public.bench_load;
SQL
sleep 0.5  # let the server reload its schema cache
ulimit -n 8192 2>/dev/null || true
server_pid="$(cat "$PLINTHWICK_BACKEND_DIR/server.pid")"
run() { NODE_PATH="$root/backend/wire-tests/node_modules" node "$root/backend/bench/load.mjs" "$server_pid" "$@"; }
run 10 10 "${3:-60}"
run "${1:-200}" "${2:-500}" "${3:-60}"
