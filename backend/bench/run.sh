#!/usr/bin/env bash
# On-demand benchmark: one row by key, 100 rows, an embed of 10 children per
# row, one row by key from either of two tables and an insert over HTTP (the
# backend's REST endpoint) against the same
# SQL straight through libpq, with the same number of concurrent connections. Starts a private backend in a
# temporary data folder and stops it afterwards.
#   backend/bench/run.sh [connections=50] [seconds=10] [query, e.g. "one row"]
# Figures measured so far are in docs/benchmarks.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${PLINTHWICK_BUILD_DIR:-$root/build}"
bench="$build_dir/backend/server/plinthwick_backend_bench"
[[ -x $bench ]] || { echo "bench: build first (scripts/build)" >&2; exit 1; }

export PLINTHWICK_BACKEND_DIR="$(mktemp -d /tmp/plinthwick-bench.XXXXXX)"
cleanup() { "$root/scripts/backend" down || true; rm -rf "$PLINTHWICK_BACKEND_DIR"; }
trap cleanup EXIT
while IFS= read -r line; do export "${line?}"; done < <("$root/scripts/backend" up)
"$root/scripts/backend" psql -v ON_ERROR_STOP=1 -q <<'SQL'
create table public.bench_rows (id int primary key, name text not null, value int not null, created_at timestamptz not null default now());
insert into public.bench_rows (id, name, value) select i, 'row ' || i, i * 7 from generate_series(1, 10000) i;
create policy read_all on public.bench_rows for select using (true);
create table public.bench_children (id int primary key, row_id int not null references public.bench_rows, label text not null);
insert into public.bench_children select i, (i - 1) / 10 + 1, 'child ' || i from generate_series(1, 100000) i;
create index on public.bench_children (row_id);
create policy read_all on public.bench_children for select using (true);
create table public.bench_inserts (id bigint generated always as identity primary key, name text not null, value int not null);
create policy insert_all on public.bench_inserts for insert with check (true);
-- the insert reads back what it wrote, as every REST write does
create policy read_all on public.bench_inserts for select using (true);
analyze public.bench_rows, public.bench_children;
SQL
# the server reloads its schema cache on the new table's notice; wait for it
for _ in $(seq 100); do
  curl -fsS -o /dev/null -H "apikey: $PLINTHWICK_PUBLISHABLE_KEY" "$PLINTHWICK_BACKEND_URL/rest/v1/bench_rows?limit=0" && break
  sleep 0.1
done
# the realtime listener decodes the setup's 110,000 rows; let it catch up
# first, so neither road is measured beside that work
setup_end="$("$root/scripts/backend" psql -At -c "select pg_current_wal_lsn()")"
for _ in $(seq 300); do
  caught_up="$("$root/scripts/backend" psql -At -c "select coalesce(bool_and(confirmed_flush_lsn >= '$setup_end'), false)
    from pg_replication_slots where slot_name like 'plinthwick_realtime_%'")"
  [[ $caught_up == t ]] && break
  sleep 0.1
done
"$bench" "$PLINTHWICK_BACKEND_URL" "$PLINTHWICK_PUBLISHABLE_KEY" "$PLINTHWICK_DATABASE_URL" "${1:-50}" "${2:-10}" "${3:-}"
