# Sourced by the end-to-end scripts that drive the real executable: a temporary home (so a real
# user's data is never touched), its clean-up, waiting for a log line, and the development account
# service on a free port named in settings.ini. The script defines fail() and sets $service.

work=$(mktemp -d)
service_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
config="$XDG_CONFIG_HOME/ru.qelbo.desktop"
mkdir -p "$config"
db="$config/qelbo.db"

# wait_for <file> <text>: up to 30 s for a line containing text.
wait_for() {
  tries=0
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    [ $tries -ge 300 ] && fail "no '$2' in $(basename "$1")"
    sleep 0.1
    tries=$((tries + 1))
  done
}

# start_service: the development account service on a free port, and the application pointed at it.
start_service() {
  "$service" --port 0 --db "$work/accounts.db" >"$work/service.log" 2>&1 &
  service_pid=$!
  wait_for "$work/service.log" "http://127.0.0.1:"
  port=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.log" | head -n 1 | sed 's/.*://')
  printf '[General]\naccount_service=http://127.0.0.1:%s\n' "$port" >"$config/settings.ini"
}
