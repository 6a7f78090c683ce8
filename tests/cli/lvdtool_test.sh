#!/usr/bin/env bash
# End-to-end tests of lvdtool, one group per CTest test: lvdtool_test.sh GROUP.
# Environment: LVDTOOL, MKLV (executables), SAMPLES (samples/), GOLDEN
# (expected outputs), WORK (a scratch folder of this group, emptied first).
set -uo pipefail

group=${1:?group}
: "${LVDTOOL:?}" "${MKLV:?}" "${SAMPLES:?}" "${GOLDEN:?}" "${WORK:?}"
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run ARGS...: runs lvdtool with stdin closed, keeps status, stdout, stderr.
run() {
  "$LVDTOOL" "$@" </dev/null >out.txt 2>err.txt
  status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit $status, expected $1 (stderr: $(head -c 300 err.txt))"; }
expect_in() { grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1: $(head -c 300 "$1")"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "$3: '$2' unexpectedly in $1"; }
same_file() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

# The dates of a database record when it was written: bytes 36..43.
zero_dates() { perl -0777 -pe 'substr($_, 36, 8) = "\0" x 8' "$1" >"$2"; }

cp "$SAMPLES/Atlas.lv" "$SAMPLES/Atlas-legacy.lv" .

case "$group" in

smoke)
  run --version
  expect_status 0 "--version"
  expect_in out.txt "LVDImport Version 1.51" "--version"
  [ "$(wc -l <out.txt)" -ge 2 ] || fail "--version names no build"
  for command in "" convert info dump verify users install; do
    run $command --help
    expect_status 0 "$command --help"
    expect_in out.txt "Exit codes: 0 success" "$command --help"
  done
  run dump --help
  expect_in out.txt "{link:TARGET>DISPLAY}" "dump --help documents the notation"
  run
  expect_status 2 "no command"
  run convert
  expect_status 2 "convert without a source"
  run convert Atlas.lv --no-such-option
  expect_status 2 "unknown option"
  run frobnicate
  expect_status 2 "unknown command"
  ;;

convert)
  # Default destination and name: beside the source, named after it.
  run convert Atlas.lv
  expect_status 0 "default destination"
  [ "$(cat out.txt)" = "12 Sorted Records Imported" ] || fail "result line: $(cat out.txt)"
  [ ! -s err.txt ] || fail "a clean conversion wrote to stderr: $(cat err.txt)"
  run info Atlas.pdb --json
  expect_in out.txt '"name": "Atlas"' "default name"
  # The legacy layout has no sorted flag: the result line has two blanks.
  run convert Atlas-legacy.lv -o legacy.pdb -n "Atlas, legacy layout" --quiet
  expect_status 0 "legacy conversion"
  [ ! -s out.txt ] || fail "--quiet printed: $(cat out.txt)"
  run convert Atlas-legacy.lv -o legacy.pdb --force
  [ "$(cat out.txt)" = "12  Unsorted Records Imported" ] || fail "unsorted result line: $(cat out.txt)"
  run convert Atlas.lv -o named.pdb -n "A name of exactly thirty bytes"
  expect_status 0 "30-byte name"
  run info named.pdb
  expect_in out.txt "A name of exactly thirty bytes" "30-byte name kept"
  # The name of a given destination file, as the dialog proposes it.
  run convert Atlas.lv -o World.pdb
  run info World.pdb --json
  expect_in out.txt '"name": "World"' "name from -o"
  # Thirty characters fit the dialog's field; sixteen of them in 31 bytes fit
  # the engine too.
  run convert Atlas.lv -o accents.pdb -n "ééééééééééééééé!"
  expect_status 0 "16 characters in 31 bytes"
  run convert Atlas.lv -o long.pdb -n "ééééééééééééééé!!"
  expect_status 2 "32 bytes"
  # Both layouts hold the same entries, so they convert to the same texts.
  "$LVDTOOL" dump Atlas.pdb --json >current.jsonl
  "$LVDTOOL" dump legacy.pdb --json >legacy.jsonl
  same_file current.jsonl legacy.jsonl "entries of both layouts"
  # -o naming an existing folder writes the source's name into it.
  mkdir out && run convert Atlas.lv -o out
  expect_status 0 "-o folder"
  [ -f out/Atlas.pdb ] || fail "-o folder: out/Atlas.pdb missing"
  # The main job of tools/quickstart.sh, run from the source tree.
  (cd "$SAMPLES/.." && "$LVDTOOL" convert samples/Atlas.lv -o "$WORK/quick.pdb" --force >/dev/null) ||
    fail "quickstart command line"
  ;;

errors)
  printf 'just some text, not a document\n' >plain.txt
  mkdir folder
  echo "keep me" >existing.pdb
  cp existing.pdb existing.before
  # args | expected exit | expected message on stderr | file that must not exist afterwards
  while IFS='|' read -r args code message absent; do
    [ -n "$args" ] || continue
    eval "run $args"
    expect_status "$code" "$args"
    [ -z "$message" ] || expect_in err.txt "$message" "$args"
    expect_not_in out.txt "Records Imported" "$args"
    [ -z "$absent" ] || [ ! -e "$absent" ] || fail "$args: $absent was created"
  done <<'TABLE'
convert missing.lv -o m.pdb|1|Cannot Open Source Document|m.pdb
convert folder -o f.pdb|1|Cannot Open Source Document|f.pdb
convert plain.txt -o p.pdb|1|Cannot Initialize Import Engine (9)|
convert Atlas.lv -o existing.pdb|3|Destination Document Already Exists|
convert Atlas.lv -o no/such/folder/x.pdb|1|Cannot Create Destination Document|
convert Atlas.lv -o /proc/lvdtool-test.pdb|1|Cannot Create Destination Document|
convert Atlas.lv -o /dev/full --force|1||
convert Atlas.lv -o e.pdb -n ""|2|Please Enter Imported Document Name|
convert Atlas.lv -o l.pdb -n "a name that is thirty-one bytes"|2|at most 30|l.pdb
convert Atlas.lv -o "$(printf 'x%.0s' {1..300}).pdb"|2|too long|
TABLE
  same_file existing.pdb existing.before "declined overwrite"
  # The destination is the source, however it is spelled: refused, untouched.
  cp Atlas.lv src.lv && cp Atlas.lv src.before
  ln -s src.lv symlink.lv && ln src.lv hardlink.lv
  mkdir sub
  for spelling in src.lv ./src.lv "$WORK/src.lv" sub/../src.lv symlink.lv hardlink.lv; do
    run convert src.lv -o "$spelling" --force
    expect_status 2 "destination $spelling"
    expect_in err.txt "is the source document itself" "destination $spelling"
    same_file src.lv src.before "source after destination $spelling"
  done
  # A folder that cannot be written (root may write anywhere).
  if [ "$(id -u)" -ne 0 ]; then
    mkdir locked && chmod 555 locked
    run convert Atlas.lv -o locked/x.pdb
    expect_status 1 "unwritable folder"
    expect_in err.txt "Cannot Create Destination Document" "unwritable folder"
    chmod 755 locked
  fi
  # A truncated document: the engine refuses it with a code, no crash.
  head -c 100 Atlas.lv >short.lv
  run convert short.lv -o short.pdb
  expect_status 1 "truncated document"
  expect_in err.txt "Cannot Initialize Import Engine (" "truncated document"
  ;;

batch)
  cp Atlas.lv second.lv
  printf 'this is plain text, not a document\n' >bad.lv
  mkdir out
  run convert Atlas.lv second.lv bad.lv Atlas-legacy.lv -o out
  expect_status 1 "batch with one bad document"
  for name in Atlas second Atlas-legacy; do [ -f "out/$name.pdb" ] || fail "batch: out/$name.pdb missing"; done
  expect_in err.txt "bad.lv: Cannot Initialize Import Engine (9)" "batch names the failing source"
  [ "$(grep -c 'Records Imported' out.txt)" -eq 3 ] || fail "batch: three result lines expected: $(cat out.txt)"
  # Again without --force: every destination exists, nothing is replaced.
  cp out/second.pdb second.before
  run convert Atlas.lv second.lv -o out
  expect_status 3 "batch into existing destinations"
  same_file out/second.pdb second.before "batch without --force"
  run convert Atlas.lv second.lv -o out --force
  expect_status 0 "batch with --force"
  run convert Atlas.lv second.lv -o not-a-folder.pdb
  expect_status 2 "batch with -o not a folder"
  run convert Atlas.lv second.lv -n Name
  expect_status 2 "batch with one name"
  mkdir a b && cp Atlas.lv a/ && cp Atlas.lv b/
  run convert a/Atlas.lv b/Atlas.lv -o out --force
  expect_status 2 "two sources onto one destination"
  expect_in err.txt "both be written" "two sources onto one destination"
  # Other spellings of one destination, default or given: refused before
  # anything is written, so no database overwrites another.
  # link/.. is real/, so link/../x names real/x; as text it would be x.
  mkdir -p real/dir && ln -s real/dir link && cp Atlas.lv real/x.lv && cp Atlas.lv x.lv
  for pair in "Atlas.lv ./Atlas.lv" "x.lv real/dir/../../x.lv" "real/x.lv link/../x.lv" "x.lv link/../x.lv"; do
    rm -f Atlas.pdb x.pdb real/x.pdb
    run convert $pair --force
    [ "$pair" != "x.lv link/../x.lv" ] || { expect_status 0 "$pair: two files"; continue; }
    expect_status 2 "$pair: one destination"
    expect_in err.txt "both be written" "$pair: one destination"
    [ ! -e Atlas.pdb ] && [ ! -e x.pdb ] && [ ! -e real/x.pdb ] || fail "$pair: a database was written"
  done
  # Hard links are one file too.
  cp Atlas.lv y.lv && cp Atlas.lv y-hard.lv && "$LVDTOOL" convert y.lv -q && ln y.pdb y-hard.pdb
  run convert y.lv y-hard.lv --force
  expect_status 2 "destinations that are hard links of one file"
  ;;

info)
  run info Atlas.lv --json
  expect_status 0 "info current"
  for field in '"layout": "current"' '"version": 2000' '"kind": "0x10004297"' '"entries": 12' '"sorted": true' \
               '"textEncoding": "compressed blocks"' '"openResult": 0'; do
    expect_in out.txt "$field" "info current"
  done
  perl -MJSON::PP -e 'decode_json(join "", <STDIN>)' <out.txt || fail "info --json is not JSON"
  run info Atlas-legacy.lv
  expect_status 0 "info legacy"
  expect_in out.txt "legacy" "info legacy"
  expect_in out.txt "1992" "info legacy"
  expect_in out.txt "4-bit text code" "info legacy"
  "$LVDTOOL" convert Atlas.lv -o Atlas.pdb -n "Atlas of places" >/dev/null
  run info Atlas.pdb --json
  expect_status 0 "info database"
  perl -MJSON::PP -e '
    my $d = decode_json(join "", <STDIN>);
    $d->{name} eq "Atlas of places" && $d->{type} eq "LeVu" && $d->{creator} eq "LVDB" && $d->{entries} == 12
      && $d->{sorted} && $d->{created} =~ /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/ && $d->{records} == 4 or die "fields\n";
    my $now = time; my ($y) = $d->{created} =~ /^(\d{4})/; $y == (gmtime $now)[5] + 1900 or die "year $y\n";' <out.txt ||
    fail "info database fields: $(cat out.txt)"
  head -c 30 Atlas.lv >short.lv
  run info short.lv
  expect_status 1 "info on a truncated document"
  expect_in err.txt "beyond the end" "info on a truncated document"
  # A name that holds terminal control codes is shown, not obeyed.
  "$LVDTOOL" convert Atlas.lv -o esc.pdb -q
  perl -0777 -i -pe 'substr($_, 0, 9) = "A\e[2J\e]0\a"' esc.pdb
  run info esc.pdb
  expect_status 0 "info on a name with control codes"
  ! grep -q $'\e' out.txt || fail "info wrote an escape byte to the terminal"
  printf 'hello' >hello.txt
  run info hello.txt
  expect_status 1 "info on a text file"
  expect_in err.txt "neither a source document" "info on a text file"
  ;;

dump)
  # Readable form: links and tags made visible.
  run dump Atlas.lv
  expect_status 0 "dump source"
  expect_in out.txt "=== 0: Amberly Harbour" "dump source"
  expect_in out.txt "{link:Highcrag Lighthouse>the old light}" "dump source link with display"
  expect_in out.txt "{link:Cinder Pass}" "dump source link"
  "$LVDTOOL" dump Atlas-legacy.lv >legacy.txt
  same_file out.txt legacy.txt "readable dump of both layouts"
  # JSON keeps every byte: all 255 non-NUL bytes in a text, 0x80-0xFF in a subject.
  perl -e '
    my $all = join "", map { sprintf "\\u%04x", $_ } 1 .. 255;
    my $high = join "", map { sprintf "\\u%04x", $_ } 0x80 .. 0xFF;
    my $plain = join "", map { sprintf "\\u%04x", $_ } grep { $_ != 9 } 1 .. 255;
    print qq({"subject": "$high", "text": "$all"}\n{"subject": "plain", "text": "$plain"}\n);' >bytes.jsonl
  "$MKLV" bytes.jsonl -o bytes.lv || fail "mklv bytes.lv"
  "$MKLV" bytes.jsonl -o bytes-legacy.lv --layout legacy --version 1991 || fail "mklv bytes-legacy.lv"
  "$LVDTOOL" convert bytes.lv -o bytes.pdb >/dev/null || fail "convert bytes.lv"
  # mode: source (every byte as written), legacy (the reader turns "@" into a
  # line feed), database (texts with tags are converted; the plain one is not).
  check_bytes='
    use JSON::PP;
    my ($file, $mode) = @ARGV;
    open my $in, "<", $file or die;
    my @e = map { decode_json($_) } <$in>;
    @e == 2 or die "entries: " . @e . "\n";
    my $high = join "", map { chr } 0x80 .. 0xFF;
    my $all = join "", map { chr } 1 .. 255;
    my $plain = join "", map { chr } grep { $_ != 9 } 1 .. 255;
    if ($mode eq "legacy") { tr/@/\n/ for $all, $plain; }
    $e[0]{index} == 0 && $e[1]{index} == 1 or die "index\n";
    $e[0]{subject} eq $high or die "subject bytes\n";
    $e[1]{text} eq $plain or die "plain text bytes\n";
    $mode eq "database" or $e[0]{text} eq $all or die "text bytes\n";'
  "$LVDTOOL" dump bytes.lv --json >bytes-lv.jsonl || fail "dump bytes.lv"
  perl -e "$check_bytes" bytes-lv.jsonl source || fail "bytes through dump of the source"
  "$LVDTOOL" dump bytes-legacy.lv --json >bytes-legacy.jsonl || fail "dump bytes-legacy.lv"
  perl -e "$check_bytes" bytes-legacy.jsonl legacy || fail "bytes through dump of the legacy source"
  "$LVDTOOL" dump bytes.pdb --json >bytes-pdb.jsonl || fail "dump bytes.pdb"
  perl -e "$check_bytes" bytes-pdb.jsonl database || fail "bytes through conversion and dump of the database"
  # Output that cannot be written is a failure, not a success.
  "$LVDTOOL" dump Atlas.lv >/dev/full 2>err.txt
  status=$?
  expect_status 1 "dump to a full disk"
  ;;

verify)
  "$LVDTOOL" convert Atlas.lv -o Atlas.pdb >/dev/null
  run verify Atlas.pdb
  expect_status 0 "verify structure"
  run verify Atlas.pdb --source Atlas.lv
  expect_status 0 "verify against its source"
  expect_in out.txt "matches" "verify against its source"
  # The legacy layout carries no sorted flag: the header record differs.
  run verify Atlas.pdb --source Atlas-legacy.lv
  expect_status 1 "verify against the legacy source"
  expect_in out.txt "differs: sorted flag" "verify against the legacy source"
  # One changed letter in entry 3's text is found at its entry, field and byte.
  sed 's/shallow lake/shallow lakE/' "$SAMPLES/Atlas.jsonl" >changed.jsonl
  "$MKLV" changed.jsonl -o changed.lv --sorted 1 || fail "mklv changed.lv"
  run verify Atlas.pdb --source changed.lv
  expect_status 1 "verify against a changed source"
  offset=$("$LVDTOOL" dump Atlas.pdb --json | perl -MJSON::PP -ne '$e = decode_json($_); print index($e->{text}, "shallow lake") + 11 if $e->{index} == 3')
  expect_in out.txt "differs: entry 3, text, byte $offset: the database has 0x65, the source gives 0x45" \
    "first difference of a changed source"
  # A damaged database: a length word in the data record pointing past its end.
  cp Atlas.pdb damaged.pdb
  perl -0777 -i -pe 'my $n = unpack "n", substr($_, 76, 2); my $last = unpack "N", substr($_, 78 + 8 * ($n - 1), 4); substr($_, $last, 2) = "\x7f\xff"' damaged.pdb
  run verify damaged.pdb
  expect_status 1 "verify a damaged database"
  expect_in err.txt "not a valid database" "verify a damaged database"
  run verify Atlas.lv
  expect_status 1 "verify a source document as a database"
  # Bytes the writer always writes the same, which the handheld ignores.
  for patch in 'substr($_, 32, 2) = "\x00\x08"' 'substr($_, 34, 2) = "\x00\x09"' \
      'substr($_, 70, 1) = "\x01"' 'substr($_, 6, 1) = "x"' \
      'my $h = unpack "N", substr($_, 78, 4); substr($_, $h + 100, 1) = "A"'; do
    cp Atlas.pdb odd.pdb && perl -0777 -i -pe "$patch" odd.pdb
    run verify odd.pdb
    expect_status 1 "verify with $patch"
    run dump odd.pdb
    expect_status 0 "dump with $patch"
  done
  # Not a file that ends: refused at once, not read into memory.
  run verify /dev/zero
  expect_status 1 "verify /dev/zero"
  run verify Atlas.pdb --source missing.lv
  expect_status 1 "verify against a missing source"
  expect_in err.txt "Cannot Initialize Import Engine (2)" "verify against a missing source"
  ;;

golden)
  # Converted databases differ only in their dates; with those zeroed the
  # sample converts to exactly the committed bytes.
  "$LVDTOOL" convert Atlas.lv -o Atlas.pdb >/dev/null || fail "convert"
  zero_dates Atlas.pdb Atlas.zeroed
  same_file Atlas.zeroed "$GOLDEN/Atlas.pdb" "golden conversion"
  "$LVDTOOL" dump Atlas.pdb --json >Atlas.jsonl
  same_file Atlas.jsonl "$GOLDEN/Atlas.pdb.jsonl" "golden dump"
  # An independent reader (Palm::PDB) sees the same database, and the link
  # conversion holds: links name entry numbers in source order, a dangling
  # link is plain text, line-break tags are line feeds.
  perl -MPalm::PDB -MPalm::Raw -MJSON::PP -e '
    my $pdb = Palm::PDB->new; $pdb->Load($ARGV[0]);
    $pdb->{name} eq "Atlas" && $pdb->{type} eq "LeVu" && $pdb->{creator} eq "LVDB" or die "header\n";
    my @r = @{$pdb->{records}}; @r == 4 or die "records: " . @r . "\n";
    my ($v, undef, $n, $slice, $max, $kind, undef, $sorted) = unpack "n n N n n n n n", $r[0]{data};
    $v == 7 && $n == 12 && $slice == 4095 && $max == 61440 && $kind == 2 && $sorted == 1 or die "header record\n";
    length $r[0]{data} == 402 or die "header record size\n";
    $r[1]{data} eq "ABCDEFGHIJKL" or die "first characters: $r[1]{data}\n";
    length $r[2]{data} == 48 or die "locators\n";
    open my $in, "<", $ARGV[1] or die; my @e = map { decode_json($_) } <$in>;
    $e[0]{text} =~ /cut at \t\x{11}2>Cinder Pass\t\x{12}, and the harbour wall ends at \t\x{11}7>the old light\t\x{12}\./ or die "links\n";
    $e[4]{text} =~ /a hidden spring, Moonwell, somewhere/ or die "dangling link\n";
    $e[1]{text} =~ /causeway\.\nThe fen/ or die "line break tag\n";
    $e[0]{text} =~ /^\t\x{0f}Amberly Harbour\t\x{10}\n\nA deep/ or die "formatting and paragraph tags\n";
    $e[10]{text} =~ /\t\x{11}11>the market\t\x{12}/ or die "link by case-insensitive subject\n";
  ' Atlas.pdb Atlas.jsonl || fail "independent reading of the golden database"
  ;;

progress)
  # The bar follows the engine: 2n + 2 steps of a range of 2n + 3.
  run convert Atlas.lv -o Atlas.pdb --progress
  expect_status 0 "convert with --progress"
  expect_in err.txt "Atlas.lv [" "progress bar"
  [ "$(tail -n 1 err.txt | grep -o '[0-9]*/[0-9]*$')" = "26/27" ] || fail "last frame: $(tail -n 1 err.txt)"
  run convert Atlas.lv -o Atlas.pdb --force
  [ ! -s err.txt ] || fail "a bar without a terminal: $(cat err.txt)"
  run convert Atlas.lv -o Atlas.pdb --force --progress --quiet
  [ ! -s err.txt ] && [ ! -s out.txt ] || fail "--quiet still printed"
  ;;

hotsync)
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" JPILOT_HOME="$WORK/no-jpilot"
  mkdir -p "$HOME" "$XDG_DATA_HOME/LVDImport/HotSync/bob" "$XDG_DATA_HOME/LVDImport/HotSync/Alice"
  queue="$XDG_DATA_HOME/LVDImport/HotSync"
  run users
  expect_status 0 "users"
  [ "$(cat out.txt)" = "$(printf 'Alice\nbob')" ] || fail "users: $(cat out.txt)"
  "$LVDTOOL" convert Atlas.lv -o Atlas.pdb >/dev/null
  run install Atlas.pdb Alice
  expect_status 0 "install"
  expect_in out.txt "Next time you perform a HotSync operation," "install"
  same_file Atlas.pdb "$queue/Alice/Install/Atlas.pdb" "queued copy"
  run install Atlas.pdb Carol
  expect_status 1 "install for an unknown user"
  run convert Atlas.lv -o empty-user.pdb --install ""
  expect_status 2 "--install with no name"
  run install Atlas.lv Alice
  expect_status 1 "install a source document"
  expect_in err.txt "not a valid database" "install a source document"
  run convert Atlas-legacy.lv -o legacy.pdb --install bob
  expect_status 0 "convert --install"
  expect_in out.txt "Records Imported" "convert --install"
  expect_in out.txt "this file will be installed on your handheld." "convert --install"
  same_file legacy.pdb "$queue/bob/Install/legacy.pdb" "convert --install queued copy"
  run convert Atlas.lv -o other.pdb --install Carol
  expect_status 1 "convert --install for an unknown user"
  [ ! -e other.pdb ] || fail "converted although the user is unknown"
  # A different file of the same name already queued is not replaced.
  "$LVDTOOL" convert Atlas-legacy.lv -o sub.pdb >/dev/null
  mkdir -p x && cp sub.pdb x/Atlas.pdb
  run install x/Atlas.pdb Alice
  expect_status 1 "install over a different queued file"
  expect_in err.txt "There is a problem with file installation." "install over a different queued file"
  same_file Atlas.pdb "$queue/Alice/Install/Atlas.pdb" "queued copy kept"
  rm -rf "$XDG_DATA_HOME"
  run users
  expect_status 0 "no users"
  [ ! -s out.txt ] || fail "users without any: $(cat out.txt)"
  ;;

*)
  echo "unknown group $group" >&2
  exit 2
  ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures failure(s) in group $group" >&2; exit 1; }
echo "group $group: ok"
