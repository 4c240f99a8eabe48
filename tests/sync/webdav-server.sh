#!/usr/bin/env bash
# A WebDAV folder on this machine for the sync's checks: Debian's Apache (mod_dav, mod_dav_fs)
# from a config of its own in DIR, basic auth from an htpasswd file made here, and the CORS
# headers a browser page of another origin needs. It listens on 127.0.0.1 alone, on a free port.
#
#   webdav-server.sh start DIR USER [ORIGIN] < password   prints the port; serves DIR/dav at /dav/
#   webdav-server.sh stop DIR
#
# The password is read from standard input, so it is in no process's arguments. As root the
# server's workers run as nobody, which then owns DIR/dav. Apache gives a file changed within
# the last second a weak ETag (W/"..."), and honours If-Match and If-None-Match with 412.
set -euo pipefail

modules=/usr/lib/apache2/modules
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR ..." >&2; exit 2; }

stop() {
  local pid
  [ -f "$dir/run/httpd.pid" ] || return 0
  pid=$(cat "$dir/run/httpd.pid")
  kill "$pid" 2>/dev/null || true
  # Bounded: the server ends within a few seconds, else it is killed.
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$dir/run/httpd.pid"; return 0; }
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/run/httpd.pid"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

if [ "$command" = stop ]; then
  stop
  exit 0
fi
[ "$command" = start ] || { echo "usage: $0 start|stop DIR ..." >&2; exit 2; }
user=${3:?the user name}
origin=${4:-*}
mkdir -p "$dir/dav" "$dir/logs" "$dir/run" "$dir/lock"
htpasswd -ci "$dir/users" "$user" >/dev/null 2>&1
chmod 0644 "$dir/users"
run_as=""
if [ "$(id -u)" -eq 0 ]; then
  run_as=$'User nobody\nGroup nogroup'
  chown nobody:nogroup "$dir/dav" "$dir/lock"
  chmod 0755 "$dir"
fi

# A port taken between the choice and Apache's bind: choose again, a few times.
for attempt in 1 2 3; do
  port=$(free_port)
  cat >"$dir/httpd.conf" <<CONF
ServerRoot "$dir"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$dir/run/httpd.pid"
DefaultRuntimeDir "$dir/run"
ErrorLog "$dir/logs/error.log"
LogFormat "%h %u \"%r\" %>s" plain
CustomLog "$dir/logs/access.log" plain
$run_as
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authn_core_module $modules/mod_authn_core.so
LoadModule authn_file_module $modules/mod_authn_file.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule authz_user_module $modules/mod_authz_user.so
LoadModule auth_basic_module $modules/mod_auth_basic.so
LoadModule dav_module $modules/mod_dav.so
LoadModule dav_fs_module $modules/mod_dav_fs.so
LoadModule headers_module $modules/mod_headers.so
LoadModule alias_module $modules/mod_alias.so
StartServers 1
DavLockDB "$dir/lock/davlock"
Alias /dav "$dir/dav"
<Directory "$dir/dav">
  Dav On
  AuthType Basic
  AuthName "Vantor sync check"
  AuthUserFile "$dir/users"
  # A browser's preflight carries no credentials.
  <LimitExcept OPTIONS>
    Require valid-user
  </LimitExcept>
</Directory>
<Location /dav>
  Header always set Access-Control-Allow-Origin "$origin"
  Header always set Access-Control-Allow-Methods "GET, PUT, OPTIONS"
  Header always set Access-Control-Allow-Headers "Authorization, If-Match, If-None-Match, Content-Type, Cache-Control"
  Header always set Access-Control-Expose-Headers "ETag"
  Header always set Access-Control-Max-Age "600"
</Location>
CONF
  if apache2 -f "$dir/httpd.conf" -k start 2>>"$dir/logs/start.log"; then
    for _ in $(seq 200); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "$port"
        exit 0
      fi
      sleep 0.05
    done
  fi
  stop
done
echo "webdav-server.sh: Apache did not start; see $dir/logs" >&2
cat "$dir/logs/error.log" "$dir/logs/start.log" >&2 2>/dev/null || true
exit 1
