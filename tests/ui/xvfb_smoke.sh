#!/usr/bin/env bash
# The real dialog program under Xvfb: first start with no settings, a
# conversion with the HotSync hand-off to a folder-queue user, a second
# conversion over the first (overwrite answered Yes, user dialog cancelled),
# Exit, then a second start that must show what the first one saved.
# Usage: xvfb_smoke.sh LVDImport SAMPLE.lv ARTEFACT_DIR
set -euo pipefail
app=$1 sample=$2 artefacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/docs" "$work/data/LVDImport/HotSync/Ann"
cp "$sample" "$work/docs/Atlas.lv"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" JPILOT_HOME="$work/no-jpilot"
export LVDIMPORT_TEST_LOG="$work/log"

fail() { echo "FAIL: $*" >&2; echo "--- log:" >&2; cat "$work/log" >&2 || true; exit 1; }

run() {  # run SCRIPT [SCREENSHOT | escape]
  export LVDIMPORT_TEST_SCRIPT=$1
  rm -f "$work/ready"
  cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
"$app" & pid=\$!
if [ -n "${2:-}" ]; then
  for _ in \$(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
  sleep 0.5
  if [ "${2:-}" = escape ]; then
    xdotool search --name "Lorevault to Palm" windowfocus --sync key Escape
  else
    import -window root "${2:-}" || echo "screenshot failed" >&2
  fi
fi
wait \$pid
SESSION
  chmod +x "$work/session.sh"
  timeout 120 xvfb-run -a -s "-screen 0 800x500x24" "$work/session.sh" || fail "LVDImport exited with $?"
}

cat > "$work/first.script" <<EOF2
dump
hotsync 1
source $work/docs/Atlas.lv
dump
signal $work/ready
wait 1500
user ok
import
answer yes
user cancel
import
exit
EOF2
run "$work/first.script" "$artefacts/LVDImport-dialog.png"

expected="source=$HOME/*.*
destination=$HOME/*.*
name=*
hotsync=1
source=$work/docs/Atlas.lv
destination=$HOME/Atlas.pdb
name=Atlas
hotsync=1
message: 12 Sorted Records Imported
user dialog -> ok
message: Next time you perform a HotSync operation,\\nthis file will be installed on your handheld.
ask: Destination Document Already Exists. Do you want to overwrite it? -> yes
message: 12 Sorted Records Imported
user dialog -> cancel"
[ "$(cat "$work/log")" = "$expected" ] || { diff <(echo "$expected") "$work/log" >&2 || true; fail "conversation differs"; }

pdb="$HOME/Atlas.pdb"
[ -s "$pdb" ] || fail "no database written"
[ "$(head -c 5 "$pdb")" = "Atlas" ] && [ "$(od -An -tu1 -j5 -N1 "$pdb" | tr -d ' ')" = 0 ] || fail "database name"
[ "$(dd if="$pdb" bs=1 skip=60 count=8 status=none)" = "LeVuLVDB" ] || fail "type and creator"
# The queued copy is the first conversion's; the second one differs only in
# its dates (header bytes 36 to 59).
queued="$XDG_DATA_HOME/LVDImport/HotSync/Ann/Install/Atlas.pdb"
cmp -s <(head -c 36 "$pdb") <(head -c 36 "$queued") && cmp -s <(tail -c +61 "$pdb") <(tail -c +61 "$queued") ||
  fail "HotSync queue copy"

ini="$XDG_CONFIG_HOME/LVDImport.INI"
[ "$(cat "$ini")" = "[Preferences]
HotSync=1

[Path]
LastOpenFilePath=$work/docs/Atlas.lv
LastSavedFilePath=$HOME/Atlas.pdb" ] || { cat "$ini" >&2; fail "settings after Exit"; }

# Second start: the saved settings come back, the name from the destination.
: > "$work/log"
printf 'dump\nexit\n' > "$work/second.script"
run "$work/second.script"
[ "$(cat "$work/log")" = "source=$work/docs/Atlas.lv
destination=$HOME/Atlas.pdb
name=Atlas
hotsync=1" ] || fail "second start did not restore the settings"
# Third start: the Escape key leaves through Exit and saves the fields.
printf 'hotsync 0\nsource %s\nsignal %s\n' "$work/docs/Other.lv" "$work/ready" > "$work/third.script"
run "$work/third.script" escape
grep -qx "LastOpenFilePath=$work/docs/Other.lv" "$ini" && grep -qx "LastSavedFilePath=$HOME/Other.pdb" "$ini" &&
  grep -qx "HotSync=0" "$ini" || { cat "$ini" >&2; fail "Escape did not save the settings"; }
# Fourth start: a close request that arrives while Import runs (the progress
# bar lets such events through) is refused; the dialog goes on afterwards.
: > "$work/log"
printf 'hotsync 0\nsource %s\nclose-at-message\nanswer yes\nimport\ndump\nexit\n' "$work/docs/Atlas.lv" > "$work/fourth.script"
run "$work/fourth.script"
grep -qx "message: 12 Sorted Records Imported" "$work/log" && grep -qx "close request -> refused" "$work/log" &&
  grep -qx "name=Atlas" "$work/log" ||
  fail "a close request during Import was not refused"
echo "ok: conversation, database header, HotSync queue, settings round trip, Escape, close during Import"
