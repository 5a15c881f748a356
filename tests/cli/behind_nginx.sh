#!/usr/bin/env bash
# The server behind nginx terminating TLS with a test certificate: the addresses in its answers
# carry https and the host the client used, and a picture fetched from such an address arrives.
# Usage: behind_nginx.sh SOLVANE_SERVER CONTENT_DIR WORK_DIR
set -euo pipefail
server=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work/logs" && chmod 755 "$work"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
game=$(port) tls=$(port)

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
cat >"$work/nginx.conf" <<CONF
worker_processes 1; pid $work/nginx.pid; error_log $work/logs/error.log; daemon off;
events { worker_connections 64; }
http { access_log off;
  server { listen 127.0.0.1:$tls ssl; server_name localhost;
    ssl_certificate $work/cert.pem; ssl_certificate_key $work/key.pem;
    location /side/ternoka/solvane/ { proxy_pass http://127.0.0.1:$game; proxy_set_header Host \$host:\$server_port;
      proxy_set_header X-Forwarded-Proto \$scheme; proxy_set_header X-Forwarded-Host \$host:\$server_port; } } }
CONF
echo '{"log_requests": false, "trusted_proxies": ["127.0.0.1"]}' >"$work/server.json"
"$server" --listen "127.0.0.1:$game" --db "$work/users.db" --content "$content" --config "$work/server.json" 2>"$work/logs/server.log" &
pids+=($!)
nginx -p "$work" -c "$work/nginx.conf" &
pids+=($!)
want="https://localhost:$tls/side/ternoka/solvane/assets/"
base=""
# Until both are up, nginx answers nothing or a 502 page.
for _ in $(seq 200); do
  base=$(curl -sk "https://localhost:$tls/side/ternoka/solvane/assets/res.php" || true)
  grep -q "\"$want" <<<"$base" && break
  sleep 0.05
done
grep -q "\"$want" <<<"$base" || { echo "the resource list does not name $want: ${base:0:300}"; exit 1; }
status=$(curl -sk -o "$work/1.png" -w '%{http_code}' "${want}1.png")
[ "$status" = 200 ] && [ -s "$work/1.png" ] || { echo "the picture through nginx answered $status"; exit 1; }
echo "behind nginx: the answers name $want and the picture arrives"
