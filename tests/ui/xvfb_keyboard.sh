#!/usr/bin/env bash
# The real dialog driven only by X keyboard events (xdotool), with the
# program's own message boxes: type a source path into the focused field,
# press Return for the default button, close the result box with Return, a
# second Import answered "No" at the real overwrite question, then Escape.
# Usage: xvfb_keyboard.sh LVDImport SAMPLE.lv ARTEFACT_DIR
set -euo pipefail
app=$1 sample=$2 artefacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/docs" "$work/config"
cp "$sample" "$work/docs/Atlas.lv"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" JPILOT_HOME="$work/no-jpilot"
export LVDIMPORT_TEST_LOG="$work/log" LVDIMPORT_TEST_SCRIPT="$work/script"
# No HotSync this time: the settings file the program finds says so.
printf '[Preferences]\nHotSync=0\n' > "$XDG_CONFIG_HOME/LVDImport.INI"
printf 'real-boxes\nsignal %s\n' "$work/ready" > "$work/script"

fail() { echo "FAIL: $*" >&2; echo "--- log:" >&2; cat "$work/log" >&2 || true; exit 1; }

cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
"$app" & pid=\$!
for _ in \$(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
sleep 0.5
main=\$(xdotool search --onlyvisible --name "Lorevault to Palm" | head -n 1)
[ -n "\$main" ] || { echo "no main dialog" >&2; kill \$pid; exit 1; }
# Answers the next box captioned with the program's name with one key.
answer() {
  box=\$(timeout 20 xdotool search --sync --onlyvisible --name '^LVDImport\$' | head -n 1)
  sleep 0.3
  xdotool windowfocus --sync "\$box" key "\$1"
  for _ in \$(seq 50); do xdotool search --onlyvisible --name '^LVDImport\$' >/dev/null || break; sleep 0.1; done
}
xdotool windowfocus --sync "\$main" key ctrl+a
xdotool type --delay 2 "$work/docs/Atlas.lv"
xdotool key Return
timeout 20 xdotool search --sync --onlyvisible --name '^LVDImport\$' >/dev/null || { kill \$pid; exit 1; }
sleep 0.5
import -window root "$artefacts/LVDImport-message.png" || echo "screenshot failed" >&2
answer Return
# The same again: the destination exists now, and the real question gets No.
xdotool windowfocus --sync "\$main" key Return
answer alt+n
xdotool windowfocus --sync "\$main" key Escape
wait \$pid
SESSION
chmod +x "$work/session.sh"
timeout 120 xvfb-run -a -s "-screen 0 800x500x24" "$work/session.sh" || fail "session ended with $?"

expected="message: 12 Sorted Records Imported
ask: Destination Document Already Exists. Do you want to overwrite it? -> no"
[ "$(cat "$work/log")" = "$expected" ] || { diff <(echo "$expected") "$work/log" >&2 || true; fail "conversation differs"; }
pdb="$HOME/Atlas.pdb"
[ "$(head -c 6 "$pdb" | od -An -c | tr -s ' ')" = " A t l a s \0" ] || fail "no database named Atlas at $pdb"
ini="$XDG_CONFIG_HOME/LVDImport.INI"
grep -qx "LastOpenFilePath=$work/docs/Atlas.lv" "$ini" && grep -qx "LastSavedFilePath=$pdb" "$ini" &&
  grep -qx "HotSync=0" "$ini" || { cat "$ini" >&2; fail "settings after Escape"; }
echo "ok: typed path, Return for Import, real result box, real overwrite question answered No, Escape"
