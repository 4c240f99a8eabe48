#!/usr/bin/env bash
# A WebDAV folder on this machine for the sync's checks, from a config of its own in DIR, with
# basic auth from an htpasswd file made here. It listens on 127.0.0.1 alone, on a free port.
#
#   webdav-server.sh start DIR USER [ORIGIN [KIND]] < password   prints the port; serves DIR/dav at /dav/
#   webdav-server.sh stop DIR
#
# KIND is the server, each as Debian packages it:
#   apache    Apache's mod_dav and mod_dav_fs, with a lock database (DavLockDB) and the CORS
#             headers a browser page of ORIGIN needs. It gives a file changed within the last
#             second a weak ETag (W/"..."), honours If-Match and If-None-Match with 412, and may
#             hand a GET racing a PUT a half-written file.
#   nginx     nginx's dav module with dav-ext (PROPFIND, OPTIONS, LOCK, UNLOCK in a lock zone).
#             It sends ETags but ignores If-Match on a PUT.
#   lighttpd  lighttpd's mod_webdav with its lock database (webdav.sqlite-db-name).
#   lighttpd-nolock  the same without a lock database: no LOCK.
#
# The password is read from standard input, so it is in no process's arguments. As root the
# server's workers run as nobody, which then owns DIR/dav.
set -euo pipefail

modules=/usr/lib/apache2/modules
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR ..." >&2; exit 2; }

stop() {
  local pid
  [ -f "$dir/run/server.pid" ] || return 0
  pid=$(cat "$dir/run/server.pid")
  kill "$pid" 2>/dev/null || true
  # Bounded: the server ends within a few seconds, else it is killed.
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$dir/run/server.pid"; return 0; }
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/run/server.pid"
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
kind=${5:-apache}
mkdir -p "$dir/dav" "$dir/logs" "$dir/run" "$dir/lock" "$dir/tmp"
htpasswd -ci "$dir/users" "$user" >/dev/null 2>&1
chmod 0644 "$dir/users"
root=""
if [ "$(id -u)" -eq 0 ]; then
  root=yes
  chown nobody:nogroup "$dir/dav" "$dir/lock" "$dir/tmp"
  # lighttpd opens its logs once it runs as nobody.
  case "$kind" in lighttpd*) chown nobody:nogroup "$dir/logs" ;; esac
  chmod 0755 "$dir"
fi

apache_conf() {
  local run_as=""
  [ -z "$root" ] || run_as=$'User nobody\nGroup nogroup'
  cat <<CONF
ServerRoot "$dir"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$dir/run/server.pid"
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
  Header always set Access-Control-Allow-Methods "GET, PUT, LOCK, UNLOCK, OPTIONS"
  Header always set Access-Control-Allow-Headers "Authorization, If-Match, If-None-Match, If-Unmodified-Since, If, Lock-Token, Timeout, Depth, Content-Type, Cache-Control"
  Header always set Access-Control-Expose-Headers "ETag, Lock-Token, Server"
  Header always set Access-Control-Max-Age "600"
</Location>
CONF
}

nginx_conf() {
  local run_as=""
  [ -z "$root" ] || run_as="user nobody nogroup;"
  cat <<CONF
$run_as
pid $dir/run/server.pid;
error_log $dir/logs/error.log;
worker_processes 1;
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
events { worker_connections 64; }
http {
  access_log $dir/logs/access.log;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  client_max_body_size 512m;
  dav_ext_lock_zone zone=vantor:1m;
  server {
    listen 127.0.0.1:$port;
    location /dav/ {
      alias $dir/dav/;
      dav_methods PUT DELETE MKCOL COPY MOVE;
      dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;
      dav_ext_lock zone=vantor;
      create_full_put_path on;
      auth_basic "Vantor sync check";
      auth_basic_user_file $dir/users;
    }
  }
}
CONF
}

lighttpd_conf() {
  local run_as="" locks=""
  [ -z "$root" ] || run_as=$'server.username = "nobody"\nserver.groupname = "nogroup"'
  [ "$kind" = lighttpd-nolock ] || locks="webdav.sqlite-db-name = \"$dir/lock/webdav.db\""
  cat <<CONF
server.modules = ("mod_alias", "mod_auth", "mod_authn_file", "mod_webdav", "mod_accesslog")
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$dir/dav"
server.pid-file = "$dir/run/server.pid"
server.errorlog = "$dir/logs/error.log"
server.upload-dirs = ("$dir/tmp")
accesslog.filename = "$dir/logs/access.log"
$run_as
alias.url = ("/dav/" => "$dir/dav/")
auth.backend = "htpasswd"
auth.backend.htpasswd.userfile = "$dir/users"
auth.require = ("/dav/" => ("method" => "basic", "realm" => "Vantor sync check",
                            "require" => "valid-user"))
\$HTTP["url"] =~ "^/dav/" {
  webdav.activate = "enable"
  webdav.is-readonly = "disable"
  $locks
}
CONF
}

start_server() {
  case "$kind" in
    apache)
      apache_conf >"$dir/server.conf"
      apache2 -f "$dir/server.conf" -k start ;;
    nginx)
      nginx_conf >"$dir/server.conf"
      nginx -c "$dir/server.conf" -p "$dir" ;;
    lighttpd | lighttpd-nolock)
      lighttpd_conf >"$dir/server.conf"
      lighttpd -f "$dir/server.conf" ;;
    *)
      echo "webdav-server.sh: no server of kind $kind" >&2
      return 2 ;;
  esac
}

# A port taken between the choice and the server's bind: choose again, a few times.
for attempt in 1 2 3; do
  port=$(free_port)
  if start_server 2>>"$dir/logs/start.log"; then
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
echo "webdav-server.sh: $kind did not start; see $dir/logs" >&2
cat "$dir/logs/error.log" "$dir/logs/start.log" >&2 2>/dev/null || true
exit 1
