#!/usr/bin/env bash
# A private Firebird server for the team phrase-file tests, never the system service:
#
#   firebird-server.sh start DIR PORT [PASSWORD]   prints "READY <port>" once it listens
#   firebird-server.sh stop DIR
#
# It listens on 127.0.0.1:PORT only and keeps its configuration, security database,
# lock files and log in DIR (databases may go to DIR/data). The account SYSDBA gets
# PASSWORD (the phrase files' default password when none is given). Needs Debian's
# firebird3.0-server (the server program) and firebird3.0-utils (isql-fb).
#
# With FIREBIRD_SERVER_OWNER set to a process id, the server is also ended when that
# process ends (a test program that crashed before it could stop its server).
set -euo pipefail
cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start DIR PORT [PASSWORD] | stop DIR" >&2; exit 2; }

stop() {
  [ -f "$dir/pid" ] || return 0
  local pid; pid=$(cat "$dir/pid")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
}

case "$cmd" in
start)
  port=${3:?PORT missing}; password=${4:-bqolvatrn}
  server=/usr/sbin/firebird
  home=$(dirname "$(readlink -f /usr/lib/*/firebird/3.0/plugins/libEngine12.so)")/..
  [ -x "$server" ] || { echo "$server is missing: install firebird3.0-server" >&2; exit 3; }
  command -v isql-fb >/dev/null || { echo "isql-fb is missing: install firebird3.0-utils" >&2; exit 3; }
  dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
  stop
  mkdir -p "$dir/lock" "$dir/data"
  # The server reads its configuration, plugins and messages from its root folder:
  # the installed ones, except for the configuration and the security database.
  for f in plugins intl UDF lib firebird.msg plugins.conf; do
    [ -e "$dir/$f" ] || ln -s "$(readlink -f "$home/$f")" "$dir/$f"
  done
  cat > "$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
UdfAccess = None
EOF
  : > "$dir/databases.conf"
  export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
  if [ ! -f "$dir/security3.fdb" ]; then
    # Made through the embedded engine: no server needs to run for it.
    isql-fb -q -user SYSDBA >"$dir/setup.log" 2>&1 <<EOF
create database '$dir/security3.fdb';
create user SYSDBA password '$password';
commit;
EOF
  fi
  setsid "$server" >"$dir/server.log" 2>&1 </dev/null &
  echo $! > "$dir/pid"
  owner=${FIREBIRD_SERVER_OWNER:-}
  if [ -n "$owner" ]; then
    server_pid=$(cat "$dir/pid")
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done; kill "$2" 2>/dev/null' \
      watch "$owner" "$server_pid" >/dev/null 2>&1 </dev/null &
  fi
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "READY $port"; exit 0; fi
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the server did not start:" >&2; cat "$dir/server.log" "$dir/firebird.log" >&2 2>/dev/null || true
  stop; exit 1 ;;
stop) stop ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
