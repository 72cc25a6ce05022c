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
fresh() { rm -f "$@"; sync; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

book "big-$size.txt" "$size"  # one book per size, made once
book 10m.txt 10M
book 1m.txt 1M
big="$work/big-$size.txt"
bytes=$(stat -c %s "$big")

convert "$big" "$work/tool.csv"
pipeline "$big" "$work/pipeline.csv"
cmp "$work/tool.csv" "$work/pipeline.csv"
echo "book: $bytes bytes; the tool's CSV equals the pipeline's"

: >"$work/times"
timed() {  # timed NAME COMMAND...: appends "NAME wall cpu" (cpu = user + system)
  local name=$1
  shift
  /usr/bin/time -o "$work/time.out" -f '%e %U %S' "$@"
  awk -v c="$name" '{ printf "%s %s %.3f\n", c, $1, $2 + $3 }' "$work/time.out" >>"$work/times"
}
for ((i = 1; i <= runs; i++)); do
  fresh "$work/tool.csv"
  timed tool bash -c "printf '%s\r\n%s\r\n' '$big' '$work/tool.csv' | '$bin/kavro2csv' >/dev/null"
  fresh "$work/dd.out"
  timed dd dd if="$big" of="$work/dd.out" bs=128K status=none
  fresh "$work/pipeline.csv"
  timed pipeline bash -c "LC_ALL=C tr -d '\r' <'$big' | paste -d, - - - | sed 's/\$/\r/' >'$work/pipeline.csv'"
done
rm -f "$work/dd.out" "$work/pipeline.csv"

declare -A wall cpu
for cmd in tool dd pipeline; do
  wall[$cmd]=$(awk -v c="$cmd" '$1 == c { print $2 }' "$work/times" | median)
  cpu[$cmd]=$(awk -v c="$cmd" '$1 == c { print $3 }' "$work/times" | median)
  awk -v c="$cmd" -v t="${wall[$cmd]}" -v u="${cpu[$cmd]}" -v b="$bytes" -v n="$runs" \
    'BEGIN { printf "%-9s median wall %7.3f s  %8.1f MB/s   CPU %7.3f s  (%d runs)\n", c, t, b / t / 1e6, u, n }'
done
awk -v t="${wall[tool]}" -v d="${wall[dd]}" -v p="${wall[pipeline]}" \
  -v ct="${cpu[tool]}" -v cd="${cpu[dd]}" \
  'BEGIN { printf "CPU tool/dd %.2f   wall tool/dd %.2f   wall pipeline/tool %.2f\n", ct / cd, t / d, p / t }'

peak() {  # peak BOOK: maximum resident set of one conversion, in KiB
  printf '%s\r\n%s\r\n' "$1" "$work/peak.csv" >"$work/names"
  /usr/bin/time -v "$bin/kavro2csv" <"$work/names" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }'
}
echo "peak resident memory: $(peak "$work/1m.txt") KiB on 1 MB, $(peak "$big") KiB on $size"

# A book as big as the big one whose first line is a tenth of it.
if [ ! -f "$work/long-line-$size.txt" ]; then
  { head -c $((bytes / 10)) /dev/zero | tr '\0' x; printf '\r\n'
    head -c $((bytes - bytes / 10 - 2)) "$big"; } >"$work/long-line-$size.txt"
fi
usage() {  # usage BOOK: peak KiB and CPU seconds (user + system) of one conversion
  printf '%s\r\n%s\r\n' "$1" "$work/peak.csv" >"$work/names"
  rm -f "$work/peak.csv"; sync
  /usr/bin/time -f '%M %U %S' "$bin/kavro2csv" <"$work/names" 2>&1 >/dev/null |
    awk 'END { printf "%6d KiB peak, %.2f s CPU", $1, $2 + $3 }'
}
echo "normal book:               $(usage "$big")"
echo "first line a tenth of it:  $(usage "$work/long-line-$size.txt")"

printf '%s\r\n%s\r\n' "$work/10m.txt" "$work/peak.csv" >"$work/names"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$bin/kavro2csv" \
  <"$work/names" >/dev/null 2>"$work/callgrind.log"
instructions=$(awk '/Collected/ { print $NF }' "$work/callgrind.log")
awk -v i="$instructions" -v b="$(stat -c %s "$work/10m.txt")" \
  'BEGIN { printf "callgrind: %d instructions for %d bytes: %.2f per input byte\n", i, b, i / b }'
rm -f "$work/peak.csv" "$work/tool.csv"
