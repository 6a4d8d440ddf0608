#!/usr/bin/env bash
# Backend wire tests: supabase-js (Node) against a real PostgreSQL and the real
# backend server, both started here in a temporary data folder and stopped
# at the end. Needs the server built (scripts/build; PLINTHWICK_BUILD_DIR
# selects the build folder) and the npm packages of backend/wire-tests
# (scripts/setup).
# test-run: cores=1 minutes=4
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tests_dir="$root/backend/wire-tests"

source "$root/scripts/lib/private-backend.sh"
data_dir="$(mktemp -d /tmp/plinthwick-wire.XXXXXX)"
export PLINTHWICK_SITE_URL="http://127.0.0.1:9/site"
# a second served schema and the execution-plan media type, for the REST cases
export PLINTHWICK_REST_SCHEMAS="public, wire_api"
export PLINTHWICK_REST_PLAN_ENABLED=true PLINTHWICK_REST_AGGREGATES_ENABLED=true
# a relay nobody runs, for the credentials the calls function mints
export PLINTHWICK_TURN_URLS="turns:relay.invalid:443?transport=tcp" PLINTHWICK_TURN_SECRET="$(openssl rand -hex 24)"
# the tests start a second server process of their own from this binary
export PLINTHWICK_BACKEND_BIN="${PLINTHWICK_BACKEND_BIN:-${PLINTHWICK_BUILD_DIR:-$root/build}/backend/server/plinthwick-backend}"
cleanup() {
  private_backend_down
  rm -rf "$data_dir"
}
trap cleanup EXIT

[[ -d $tests_dir/node_modules/@supabase/supabase-js ]] || { echo "wire tests: run scripts/setup first" >&2; exit 1; }

private_backend_up "$data_dir"
"$root/scripts/backend" psql -v ON_ERROR_STOP=1 -q -f "$tests_dir/fixture.sql" >/dev/null
# the server reloads its schema cache on the fixture's notice; wait for it
for _ in $(seq 100); do
  curl -fsS -o /dev/null -H "apikey: $PLINTHWICK_SERVICE_KEY" "$PLINTHWICK_BACKEND_URL/rest/v1/wire_staff?limit=0" && break
  sleep 0.1
done

cd "$tests_dir"
node --test --test-concurrency=1 --test-reporter=spec tests/
