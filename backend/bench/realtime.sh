#!/usr/bin/env bash
# On-demand benchmark of realtime: one insert fanned out to N subscribed
# sockets (commit -> delivery, p50/p99) and broadcast messages per second
# between two sockets, each beside the same figure for a bare WebSocket round
# trip through the same server (the protocol's heartbeat, which the server
# answers without any other work). Starts a private backend in a temporary
# data folder and stops it afterwards.
#   backend/bench/realtime.sh [subscribers=200] [inserts=50] [broadcasts=20000]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export PLINTHWICK_BUILD_DIR="${PLINTHWICK_BUILD_DIR:-$root/build}"
[[ -d $root/backend/wire-tests/node_modules/ws ]] || { echo "bench: run scripts/setup first" >&2; exit 1; }

export PLINTHWICK_BACKEND_DIR="$(mktemp -d /tmp/plinthwick-bench.XXXXXX)"
cleanup() { "$root/scripts/backend" down || true; rm -rf "$PLINTHWICK_BACKEND_DIR"; }
trap cleanup EXIT
while IFS= read -r line; do export "${line?}"; done < <("$root/scripts/backend" up)
"$root/scripts/backend" psql -v ON_ERROR_STOP=1 -q <<'SQL'
create table public.bench_feed (id serial primary key, body text);
create policy read_all on public.bench_feed for select using (true);
create policy write_all on public.bench_feed for insert with check (true);
alter publication supabase_realtime add table public.bench_feed;
SQL
sleep 0.5  # let the server reload its schema cache
NODE_PATH="$root/backend/wire-tests/node_modules" node "$root/backend/bench/realtime.mjs" "${1:-200}" "${2:-50}" "${3:-20000}"
