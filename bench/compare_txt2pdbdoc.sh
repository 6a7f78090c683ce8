#!/usr/bin/env bash
# Times a whole conversion of a dictionary-sized document (lvdtool convert)
# beside txt2pdbdoc compressing the same text (the database's unpacked stream),
# with /usr/bin/time -v for wall time and peak memory.
#
# Usage: bench/compare_txt2pdbdoc.sh [BUILD_DIR] [ENTRIES] [TEXT_BYTES]
#   BUILD_DIR   a release build (default build/release), with lvdtool, mkcorpus
#               and unpacked_stream_dump built
#   ENTRIES     entries in the generated document (default 100000)
#   TEXT_BYTES  bytes of text in all (default 15728640, 15 MiB)
# Targets: conversion well under 1 s, at least 10 times faster than
# txt2pdbdoc, peak RSS at most the finished database + 32 MiB.
set -euo pipefail

build=${1:-build/release}
entries=${2:-100000}
text_bytes=${3:-15728640}
runs=3

lvdtool=$build/cli/lvdtool
mkcorpus=$build/tools/mkcorpus
dump=$build/bench/unpacked_stream_dump
for tool in "$lvdtool" "$mkcorpus" "$dump"; do
    if [[ ! -x $tool ]]; then
        echo "missing $tool: build it first (cmake --build $build --target lvdtool mkcorpus unpacked_stream_dump)" >&2
        exit 2
    fi
done
command -v txt2pdbdoc >/dev/null || { echo "txt2pdbdoc is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed" >&2; exit 2; }

work=$(mktemp -d /tmp/lvd_compare_XXXXXX)
trap 'rm -rf "$work"' EXIT

"$mkcorpus" -o "$work/corpus.lv" --entries "$entries" --text-bytes "$text_bytes" >/dev/null

# Prints "wall_seconds max_rss_kib" from a /usr/bin/time -v report.
measure() {
    awk -F': ' '
        /Elapsed \(wall clock\)/ {
            n = split($2, part, ":"); s = 0
            for (i = 1; i <= n; i++) s = s * 60 + part[i]
            wall = s
        }
        /Maximum resident set size/ { rss = $2 }
        END { printf "%.3f %d\n", wall, rss }' "$1"
}

best() {  # smallest first field over lines on stdin, with its line
    sort -n -k1,1 | head -n 1
}

: >"$work/lvd.runs"
for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v -o "$work/time.txt" "$lvdtool" convert -q -f -o "$work/out.pdb" "$work/corpus.lv"
    measure "$work/time.txt" >>"$work/lvd.runs"
done
"$dump" "$work/out.pdb" "$work/stream.txt"

: >"$work/doc.runs"
for ((i = 0; i < runs; i++)); do
    rm -f "$work/doc.pdb"
    # -b keeps the NUL bytes between subjects and texts, so both compress the same bytes.
    /usr/bin/time -v -o "$work/time.txt" txt2pdbdoc -b Bench "$work/stream.txt" "$work/doc.pdb" >/dev/null
    measure "$work/time.txt" >>"$work/doc.runs"
done

read -r lvd_wall lvd_rss < <(best <"$work/lvd.runs")
read -r doc_wall doc_rss < <(best <"$work/doc.runs")
source_bytes=$(stat -c %s "$work/corpus.lv")
stream_bytes=$(stat -c %s "$work/stream.txt")
lvd_bytes=$(stat -c %s "$work/out.pdb")
doc_bytes=$(stat -c %s "$work/doc.pdb")
budget_kib=$(((lvd_bytes + 32 * 1024 * 1024) / 1024))

printf 'document: %d entries, source %d bytes, unpacked stream %d bytes (best of %d runs)\n' \
    "$entries" "$source_bytes" "$stream_bytes" "$runs"
if ((entries < 100000)); then
    echo "a smoke run: start-up dominates a document this small; the targets are for 100,000 entries"
fi
printf '%-26s %10s %14s %14s\n' tool wall_s peak_rss_KiB output_bytes
printf '%-26s %10s %14s %14s\n' "lvdtool convert" "$lvd_wall" "$lvd_rss" "$lvd_bytes"
printf '%-26s %10s %14s %14s\n' "txt2pdbdoc -b" "$doc_wall" "$doc_rss" "$doc_bytes"
awk -v a="$lvd_wall" -v b="$doc_wall" -v rss="$lvd_rss" -v budget="$budget_kib" 'BEGIN {
    if (a > 0) printf "speed-up over txt2pdbdoc: %.1fx (target >= 10x)\n", b / a
    printf "conversion wall time: %.3f s (target < 1 s)\n", a
    printf "peak RSS %d KiB against budget %d KiB (database + 32 MiB): %s\n", rss, budget, rss <= budget ? "within" : "OVER"
}'
