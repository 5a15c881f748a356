#!/usr/bin/env bash
# In the rewarded mode (the server's profile says is_rewarded) the home's review prompt never
# shows at stage 4 and the record's review stays 0.
# Usage: review_rewarded.sh SOLVANE SOLVANE_SERVER CONTENT_DIR WORK_DIR
set -euo pipefail
game=$1 server=$2 content=$3 work=$4
rm -rf "$work" && mkdir -p "$work/docs" "$work/tmp" "$work/shots"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
echo '{"profile_defaults": {"is_rewarded": 1}}' >"$work/server.json"
"$server" --listen "127.0.0.1:$port" --db "$work/users.db" --content "$content" --config "$work/server.json" 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.1)" 2>/dev/null && break; sleep 0.05; done

cat >"$work/docs/playerInfo.txt" <<'JSON'
{"first_name":"花子","last_name":"山田","prologue":1,"tutorial":8,"storyPhase":4,"shortStory":2,"love_point":25,
"strength":1200,"ticket":4,"sub_ticket":3,"potion":20,"potionLimit":20,"review":0,"twitter":0}
JSON
cat >"$work/rewarded.txt" <<SCRIPT
wait 4000
expect-scene Controller.play
alert? 2
wait 1500
shot $work/shots/home_rewarded.png
tapvalue? review
wait 500
SCRIPT
"$game" --headless --server "http://127.0.0.1:$port/" --script "$work/rewarded.txt" --documents "$work/docs" \
  --temporary "$work/tmp" --seed 7 --trace >"$work/trace.txt" 2>"$work/game.log"
grep -q '"is_rewarded":1' "$work/docs/userInfo.txt" || { echo "the profile did not turn the rewarded mode on"; cat "$work/docs/userInfo.txt"; exit 1; }
if grep -q "open-url /side/ternoka/solvane/sc.php" "$work/trace.txt"; then echo "the review prompt showed in the rewarded mode"; exit 1; fi
python3 -c "import json,sys; r=json.load(open('$work/docs/playerInfo.txt')); sys.exit(0 if r.get('review',0)==0 else 1)" ||
  { echo "review changed: $(cat "$work/docs/playerInfo.txt")"; exit 1; }
