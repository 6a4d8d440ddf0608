#!/usr/bin/env bash
# On-demand benchmark of what an office page waits for from the server when
# it opens: its realtime joins (the account's private presence channel among
# them) sent together on a fresh socket, and its first presence heartbeat
# (`touch_app_presence`) beside them, each timed from send to answer by a
# client whose event loop does nothing else, while colleagues of the account
# send their heartbeats in bursts as the office floor bench's do. Starts a
# private backend in a temporary data folder and stops it afterwards.
#   backend/bench/office_joins.sh [rounds=20] [colleagues=49]
# BENCH_CPUS (e.g. 0-3) pins the client alone to those cores; the server
# stays where the machine puts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export PLINTHWICK_BUILD_DIR="${PLINTHWICK_BUILD_DIR:-$root/build}"
[[ -d $root/backend/wire-tests/node_modules/ws ]] || { echo "bench: run scripts/setup first" >&2; exit 1; }
source "$root/scripts/lib/private-backend.sh"
data="$(mktemp -d /tmp/plinthwick-bench.XXXXXX)"
trap 'private_backend_down; rm -rf "$data"' EXIT
private_backend_up "$data"
NODE_PATH="$root/backend/wire-tests/node_modules" ${BENCH_CPUS:+taskset -c "$BENCH_CPUS"} node "$root/backend/bench/office_joins.mjs" "${1:-20}" "${2:-49}"
