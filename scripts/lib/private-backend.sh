# A private local backend for one test suite, sourced by scripts/suites/*.sh.
#
#   private_backend_up DIR   start PostgreSQL and the server with their data in
#                            DIR (settings of the caller's shell that would
#                            leak in are cleared first; set the wanted ones
#                            after sourcing), then export the
#                            PLINTHWICK_* lines `scripts/backend up` prints
#   private_backend_down     stop both (safe to call when nothing was started)
private_backend_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/backend"
unset PLINTHWICK_TURN_URLS PLINTHWICK_TURN_SECRET PLINTHWICK_STUN_URL PLINTHWICK_BACKEND_PORT PLINTHWICK_DB_PORT \
  PLINTHWICK_AUTH_AUTOCONFIRM PLINTHWICK_AUTH_EMAIL_RATE_SECONDS PLINTHWICK_AUTH_TOKEN_RATE_PER_5MIN PLINTHWICK_SITE_URL

private_backend_up() {
  export PLINTHWICK_BACKEND_DIR="$1"
  private_backend_started=1
  local env_lines line
  env_lines="$("$private_backend_script" up)" || return 1
  while IFS= read -r line; do
    [[ $line == PLINTHWICK_*=* ]] && export "${line?}"
  done <<<"$env_lines"
  return 0
}

private_backend_down() {
  [[ -n ${private_backend_started:-} ]] || return 0
  "$private_backend_script" down >/dev/null 2>&1 || true
}
