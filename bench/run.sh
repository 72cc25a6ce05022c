#!/usr/bin/env bash
# Throughput and memory of kavro2csv against the plain copy limit (dd) and
# against what a user would write instead (tr | paste | sed).
#
# Usage: bench/run.sh [SIZE] [RUNS]    SIZE of the big book (default 1G), RUNS per command
# (default 5). Builds the release binary, writes the books under build/bench,
# times the commands in alternation, and prints medians, ratios, peak memory
# and callgrind's instructions per input byte; then peak memory and CPU time
# of the big book beside a book of the same size whose first line is a tenth
# of it, to show that memory does not follow the length of a line.
#
# Each timed command writes a new file: its output from the run before is
# removed and the disk synced first, outside the timing, so that no command
# pays for another's writeback or for the file system's work of replacing a
# large file.
set -euo pipefail
cd "$(dirname "$0")/.."
size="${1:-1G}"
runs="${2:-5}"

if [ ! -x /usr/bin/time ] || ! command -v valgrind >/dev/null; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y time valgrind
fi
cmake --workflow --preset release >/dev/null
bin=build/release
work=build/bench
mkdir -p "$work"

book() {  # book NAME SIZE: generates it once
  [ -f "$work/$1" ] || "$bin/generate_book" "$work/$1" "$2"
}
convert() {  # convert BOOK OUT: the tool, names on standard input
  printf '%s\r\n%s\r\n' "$1" "$2" | "$bin/kavro2csv" >/dev/null
}
pipeline() {  # pipeline BOOK OUT
  LC_ALL=C tr -d '\r' <"$1" | paste -d, - - - | sed 's/$/\r/' >"$2"
}
now() { date +%s.%N; }
fresh() { rm -f "$@"; sync; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

book big.txt "$size"
book 10m.txt 10M
book 1m.txt 1M
big="$work/big.txt"
bytes=$(stat -c %s "$big")

convert "$big" "$work/tool.csv"
pipeline "$big" "$work/pipeline.csv"
cmp "$work/tool.csv" "$work/pipeline.csv"
echo "book: $bytes bytes; the tool's CSV equals the pipeline's"

: >"$work/times"
for ((i = 1; i <= runs; i++)); do
  fresh "$work/tool.csv"
  t0=$(now); convert "$big" "$work/tool.csv"; t1=$(now)
  fresh "$work/dd.out"
  t2=$(now); dd if="$big" of="$work/dd.out" bs=128K status=none; t3=$(now)
  fresh "$work/pipeline.csv"
  t4=$(now); pipeline "$big" "$work/pipeline.csv"; t5=$(now)
  echo "tool $(elapsed "$t0" "$t1")" >>"$work/times"
  echo "dd $(elapsed "$t2" "$t3")" >>"$work/times"
  echo "pipeline $(elapsed "$t4" "$t5")" >>"$work/times"
done
rm -f "$work/dd.out" "$work/pipeline.csv"

declare -A med
for cmd in tool dd pipeline; do
  med[$cmd]=$(awk -v c="$cmd" '$1 == c { print $2 }' "$work/times" | median)
  awk -v c="$cmd" -v t="${med[$cmd]}" -v b="$bytes" -v n="$runs" \
    'BEGIN { printf "%-9s median %7.3f s  %8.1f MB/s  (%d runs)\n", c, t, b / t / 1e6, n }'
done
awk -v t="${med[tool]}" -v d="${med[dd]}" -v p="${med[pipeline]}" \
  'BEGIN { printf "tool/dd %.2f   pipeline/tool %.2f\n", t / d, p / t }'

peak() {  # peak BOOK: maximum resident set of one conversion, in KiB
  printf '%s\r\n%s\r\n' "$1" "$work/peak.csv" >"$work/names"
  /usr/bin/time -v "$bin/kavro2csv" <"$work/names" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }'
}
echo "peak resident memory: $(peak "$work/1m.txt") KiB on 1 MB, $(peak "$big") KiB on $size"

# A book as big as the big one whose first line is a tenth of it.
if [ ! -f "$work/long-line.txt" ]; then
  { head -c $((bytes / 10)) /dev/zero | tr '\0' x; printf '\r\n'
    head -c $((bytes - bytes / 10 - 2)) "$big"; } >"$work/long-line.txt"
fi
usage() {  # usage BOOK: peak KiB and CPU seconds (user + system) of one conversion
  printf '%s\r\n%s\r\n' "$1" "$work/peak.csv" >"$work/names"
  rm -f "$work/peak.csv"; sync
  /usr/bin/time -f '%M %U %S' "$bin/kavro2csv" <"$work/names" 2>&1 >/dev/null |
    awk 'END { printf "%6d KiB peak, %.2f s CPU", $1, $2 + $3 }'
}
echo "normal book:               $(usage "$big")"
echo "first line a tenth of it:  $(usage "$work/long-line.txt")"

printf '%s\r\n%s\r\n' "$work/10m.txt" "$work/peak.csv" >"$work/names"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$bin/kavro2csv" \
  <"$work/names" >/dev/null 2>"$work/callgrind.log"
instructions=$(awk '/Collected/ { print $NF }' "$work/callgrind.log")
awk -v i="$instructions" -v b="$(stat -c %s "$work/10m.txt")" \
  'BEGIN { printf "callgrind: %d instructions for %d bytes: %.2f per input byte\n", i, b, i / b }'
rm -f "$work/peak.csv" "$work/tool.csv"
