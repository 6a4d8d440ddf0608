#!/usr/bin/env bash
# On-demand benchmark: move_task_board_atomic on a column of 1,000 tasks and
# create_task_atomic with 5 dependencies, 5 assignees and 5 tags, called by N
# concurrent callers through the backend's /rest/v1 and straight through
# libpq (pgbench, one transaction a call with the caller's claims set as the
# REST layer sets them). Prints calls per second of each road and their
# ratio. Starts a private backend in a temporary data folder and stops it.
#   backend/bench/task_procedures.sh [callers=20] [seconds=10]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/backend/bench"
callers="${1:-20}"
seconds="${2:-10}"
pgbench=/usr/lib/postgresql/15/bin/pgbench
[[ -x $pgbench ]] || { echo "bench: pgbench is missing (postgresql-15)" >&2; exit 1; }

export PLINTHWICK_BACKEND_DIR="$(mktemp -d /tmp/plinthwick-bench.XXXXXX)"
work="$PLINTHWICK_BACKEND_DIR/bench"
cleanup() { "$root/scripts/backend" down || true; rm -rf "$PLINTHWICK_BACKEND_DIR"; }
trap cleanup EXIT
while IFS= read -r line; do export "${line?}"; done < <("$root/scripts/backend" up)
mkdir -p "$work"

echo "seeding a board of 1,000 tasks through /rest/v1 ..." >&2
node "$here/task_procedures.mjs" seed "$work/state.json"
"$root/scripts/backend" psql -v ON_ERROR_STOP=1 -q <<'SQL'
create schema bench;
grant usage on schema bench to authenticated;
create table bench.board_column as
  select (row_number() over (order by t.task_number) - 1)::integer as ord, t.id
  from public.tasks t join public.projects p on p.id = t.project_id where p.name = 'Board';
grant select on bench.board_column to authenticated;
analyze;
SQL

printf '%-24s %-7s %12s %10s %9s\n' procedure road calls/s "p99 ms" failures
for shape in move create; do
  node "$here/task_procedures.mjs" pgbench "$work/state.json" "$shape" "$work/$shape.sql"
  direct="$("$pgbench" -n -c "$callers" -j 4 -T "$seconds" -r -f "$work/$shape.sql" "$PLINTHWICK_DATABASE_URL" 2>&1)"
  direct_tps="$(sed -n 's/^tps = \([0-9.]*\) .*/\1/p' <<<"$direct" | tail -1)"
  direct_failed="$(sed -n 's/^number of failed transactions: \([0-9]*\).*/\1/p' <<<"$direct")"
  direct_p99="-"
  http="$(node "$here/task_procedures.mjs" rest "$work/state.json" "$shape" "$callers" "$seconds")"
  http_cps="$(node -e 'console.log(JSON.parse(process.argv[1]).calls_per_second.toFixed(0))' "$http")"
  http_p99="$(node -e 'console.log(JSON.parse(process.argv[1]).p99_ms.toFixed(2))' "$http")"
  http_failed="$(node -e 'console.log(JSON.parse(process.argv[1]).failures)' "$http")"
  name="$([[ $shape == move ]] && echo move_task_board_atomic || echo create_task_atomic)"
  printf '%-24s %-7s %12.0f %10s %9s\n' "$name" libpq "$direct_tps" "$direct_p99" "${direct_failed:-0}"
  printf '%-24s %-7s %12s %10s %9s\n' "$name" http "$http_cps" "$http_p99" "$http_failed"
  printf '%-24s ratio http/libpq %.2f\n' "$name" "$(node -e 'console.log(process.argv[1] / process.argv[2])' "$http_cps" "$direct_tps")"
done
