#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Throughput and memory of kavro2csv against the plain copy limit (dd) and
# against what a user would write instead (tr | paste | sed).
#
# Usage: bench/run.sh [SIZE] [RUNS]    SIZE of the big book (default 1G), RUNS per command
# (default 9). BEFORE=path/to/kavro2csv also times that build of the tool in
# the same rounds, as "before", for a before-and-after comparison in one run.
# ONLY=matrix runs the shapes' matrix alone (below), ONLY=main all but it.
# Builds the tool and its helpers (the bench preset), writes the books under build/bench,
# checks the tool's CSV of each shape of book against the rules' model's,
# then times, on a book of SIZE bytes in each of five shapes (bench/book_maker.h:
# short CR LF lines, lines of some 2 KB, line ends of an LF alone, every other
# line empty, lines of a tenth of the book), the tool on each scanning path
# this processor has (KAVRO2CSV_SCAN_PATH), and BEFORE's, against dd bs=128K,
# in alternation, and prints the least CPU time of each over dd's: the
# matrix. Then it times the commands on the short book in alternation, and prints for each the median wall
# time, the median user and system time, and the median and least CPU time
# (user + system); the CPU ratio tool/dd from both; peak memory; callgrind's
# instructions per input byte; then peak memory and CPU time of the big book
# beside a book of the same size whose first line is a tenth of it, to show
# that memory does not follow the length of a line; then the conversion alone
# in memory on each path (convert_benchmark), beside BEFORE's own where one
# lies beside it.
#
# Times come from wait4(), to the microsecond (bench/cpu_time.cpp). Every
# timed command writes the same output file, removed and the disk synced
# first, outside the timing: each finds the file system and the free memory
# as the one before left them, and none pays for another's writeback. On a
# shared machine system time still varies from run to run by more than the
# whole of the tool's user time; the least CPU time of each command is the
# steadier figure for what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
size="${1:-1G}"
runs="${2:-9}"

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v valgrind >/dev/null || missing+=(valgrind)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh needs ${missing[*]}: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
cmake --workflow --preset bench >/dev/null
bin=build/bench
work=build/bench
mkdir -p "$work"

book() {  # book NAME SIZE [SHAPE]: generates it once
  [ -f "$work/$1" ] || "$bin/generate_book" "$work/$1" "$2" "${3:-short}"
}
convert() {  # convert BOOK OUT: the tool, names on standard input
  printf '%s\r\n%s\r\n' "$1" "$2" | "$bin/kavro2csv" >/dev/null
}
# What a user would write instead, as one shell command: BOOK and OUT are
# its first two arguments.
pipeline_script='LC_ALL=C tr -d "\r" <"$1" | paste -d, - - - | sed "s/\$/\r/" >"$2"'
pipeline() { bash -c "$pipeline_script" pipeline "$1" "$2"; }  # pipeline BOOK OUT
before="${BEFORE:-}"
if [ -n "$before" ] && [ ! -x "$before" ]; then
  echo "BEFORE=$before is not an executable" >&2
  exit 1
fi
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

book "big-$size.txt" "$size"  # one book per size, made once
book 10m.txt 10M
book 1m.txt 1M
big="$work/big-$size.txt"
bytes=$(stat -c %s "$big")

# The tool's CSV is the rules' model's (tests/rules_model.h), on a book small
# enough for the model to hold; the pipeline is only timed beside it.
convert "$work/10m.txt" "$work/tool.csv"
"$bin/model_csv" "$work/10m.txt" "$work/model.csv"
cmp "$work/tool.csv" "$work/model.csv"
rm -f "$work/model.csv"
echo "book: $bytes bytes; the tool's CSV of the 10 MB book equals the rules' model's"
# The tool takes the widest path the processor has: AVX-512 (BW and VBMI2),
# then AVX2 (with BMI2); callgrind below hides AVX-512 and counts AVX2.
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //');" \
  "AVX-512 VBMI2: $(grep -qw avx512_vbmi2 /proc/cpuinfo && echo yes || echo no)," \
  "AVX2: $(grep -qw avx2 /proc/cpuinfo && echo yes || echo no)"

only="${ONLY:-}"
case "$only" in "" | matrix | main) ;; *) echo "ONLY=$only: matrix or main" >&2; exit 1 ;; esac
shapes=(short long lf half-empty huge)
# The paths this processor has, as the tool names them: a name it takes is
# echoed back on standard error with nothing ignored.
paths=()
for path in avx512 avx2 sse2 neon portable; do
  notice=$(printf '%s\r\n%s\r\n' "$work/1m.txt" "$work/path.csv" |
    KAVRO2CSV_SCAN_PATH=$path "$bin/kavro2csv" 2>&1 >/dev/null)
  [[ "$notice" == *"scanning path $path "* && "$notice" != *ignored* ]] && paths+=("$path")
done
rm -f "$work/path.csv"
# Every path's CSV of each shape is the model's, on books small enough for it.
for shape in "${shapes[@]}"; do
  book "10m-$shape.txt" 10M "$shape"
  "$bin/model_csv" "$work/10m-$shape.txt" "$work/model.csv"
  for path in "${paths[@]}"; do
    printf '%s\r\n%s\r\n' "$work/10m-$shape.txt" "$work/tool.csv" |
      KAVRO2CSV_SCAN_PATH=$path "$bin/kavro2csv" >/dev/null 2>&1
    cmp "$work/tool.csv" "$work/model.csv" || { echo "$shape on $path differs" >&2; exit 1; }
  done
done
rm -f "$work/model.csv"
echo "shapes: ${shapes[*]}; paths: ${paths[*]}; every path's CSV of each 10 MB shape equals the model's"

: >"$work/times"
timed() {  # timed NAME COMMAND...: appends "NAME wall user system" for one run
  local name=$1
  shift
  rm -f "$work/timed.out"
  sync
  : >"$work/time.out"
  "$bin/cpu_time" "$work/time.out" "$@"
  awk -v c="$name" '{ print c, $1, $2, $3 }' "$work/time.out" >>"$work/times"
}

least() { awk -v c="$1" '$1 == c { t = $3 + $4; if (n++ == 0 || t < l) l = t } END { print l }' "$work/times"; }
if [ "$only" != main ]; then
  # Each round: dd, then each path's tool and BEFORE's, in one order in odd
  # rounds and the other in even ones.
  commands=(dd)
  for path in "${paths[@]}"; do
    commands+=("tool:$path")
    [ -z "$before" ] || commands+=("before:$path")
  done
  time_command() {  # time_command SHAPE COMMAND: one run, as "SHAPE:COMMAND"
    local book="$work/$1-$size.txt"
    case "$2" in
      dd) timed "$1:dd" dd if="$book" of="$work/timed.out" bs=128K status=none ;;
      *) KAVRO2CSV_SCAN_PATH=${2#*:} timed "$1:$2" \
        "$([ "${2%%:*}" = tool ] && echo "$bin/kavro2csv" || echo "$before")" \
        <"$work/names-$1" >/dev/null 2>&1 ;;
    esac
  }
  for shape in "${shapes[@]}"; do
    book "$shape-$size.txt" "$size" "$shape"
    printf '%s\r\n%s\r\n' "$work/$shape-$size.txt" "$work/timed.out" >"$work/names-$shape"
    cat "$work/$shape-$size.txt" >/dev/null  # in the page cache, as for dd
    for ((i = 1; i <= runs; i++)); do
      if ((i % 2 == 1)); then
        for cmd in "${commands[@]}"; do time_command "$shape" "$cmd"; done
      else
        for ((c = ${#commands[@]} - 1; c >= 0; c--)); do time_command "$shape" "${commands[c]}"; done
      fi
    done
  done
  rm -f "$work/timed.out"
  echo "CPU time over dd's, least of $runs runs each, books of $size${before:+; (before)}:"
  header=$(printf '%-11s' book)
  for path in "${paths[@]}"; do header+=$(printf ' %-14s' "$path"); done
  echo "$header"
  for shape in "${shapes[@]}"; do
    line=$(printf '%-11s' "$shape")
    dd_least=$(least "$shape:dd")
    for path in "${paths[@]}"; do
      line+=$(awk -v t="$(least "$shape:tool:$path")" -v d="$dd_least" \
        -v b="$([ -z "$before" ] || least "$shape:before:$path")" \
        'BEGIN { if (b != "") printf " %.2f (%.2f)   ", t / d, b / d; else printf " %-14.2f", t / d }')
    done
    echo "$line"
  done
  [ "$only" != matrix ] || exit 0
  : >"$work/times"
fi
printf '%s\r\n%s\r\n' "$big" "$work/timed.out" >"$work/timed-names"
# The tool and dd in alternation, each first in every other round: the
# command that runs first after another finds the machine otherwise than the
# one that runs second. The pipeline, which takes long enough to change how
# the next command finds the machine, after them.
time_tool() { timed tool "$bin/kavro2csv" <"$work/timed-names" >/dev/null; }
time_before() { [ -z "$before" ] || timed before "$before" <"$work/timed-names" >/dev/null; }
time_dd() { timed dd dd if="$big" of="$work/timed.out" bs=128K status=none; }
for ((i = 1; i <= runs; i++)); do
  if ((i % 2 == 1)); then time_tool; time_dd; time_before; else time_before; time_dd; time_tool; fi
done
for ((i = 1; i <= (runs + 2) / 3; i++)); do
  timed pipeline bash -c "$pipeline_script" pipeline "$big" "$work/timed.out"
done
rm -f "$work/timed.out"

figures() {  # figures COMMAND WHAT: wall, user, system or cpu (user + system) of each of its runs
  awk -v c="$1" -v w="$2" '$1 == c {
    print w == "wall" ? $2 : w == "user" ? $3 : w == "system" ? $4 : $3 + $4 }' "$work/times"
}
declare -A wall best cpu
commands=(tool dd pipeline)
[ -z "$before" ] || commands=(tool before dd pipeline)
for cmd in "${commands[@]}"; do
  wall[$cmd]=$(figures "$cmd" wall | median)
  cpu[$cmd]=$(figures "$cmd" cpu | median)
  best[$cmd]=$(figures "$cmd" cpu | sort -g | head -1)
  awk -v c="$cmd" -v t="${wall[$cmd]}" -v u="$(figures "$cmd" user | median)" \
    -v s="$(figures "$cmd" system | median)" -v m="${cpu[$cmd]}" \
    -v l="${best[$cmd]}" -v b="$bytes" -v n="$(figures "$cmd" wall | wc -l)" \
    'BEGIN { printf "%-9s wall %6.3f s %7.1f MB/s   user %6.3f s  system %6.3f s   CPU %6.3f s, least %6.3f s  (medians of %d runs)\n", c, t, b / t / 1e6, u, s, m, l, n }'
done
awk -v t="${wall[tool]}" -v d="${wall[dd]}" -v p="${wall[pipeline]}" \
  -v ct="${cpu[tool]}" -v cd="${cpu[dd]}" -v lt="${best[tool]}" -v ld="${best[dd]}" \
  'BEGIN { printf "CPU tool/dd %.2f (least: %.2f)   wall tool/dd %.2f   wall pipeline/tool %.2f\n", ct / cd, lt / ld, t / d, p / t }'
if [ -n "$before" ]; then
  awk -v ct="${cpu[before]}" -v cd="${cpu[dd]}" -v lt="${best[before]}" -v ld="${best[dd]}" \
    'BEGIN { printf "CPU before/dd %.2f (least: %.2f)\n", ct / cd, lt / ld }'
fi

peak() {  # peak TOOL BOOK: maximum resident set of one conversion, in KiB
  printf '%s\r\n%s\r\n' "$2" "$work/peak.csv" >"$work/names"
  /usr/bin/time -v "$1" <"$work/names" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }'
}
echo "peak resident memory: $(peak "$bin/kavro2csv" "$work/1m.txt") KiB on 1 MB," \
  "$(peak "$bin/kavro2csv" "$big") KiB on $size"
if [ -n "$before" ]; then
  echo "before:               $(peak "$before" "$work/1m.txt") KiB on 1 MB," \
    "$(peak "$before" "$big") KiB on $size"
fi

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
cat "$work/long-line-$size.txt" >/dev/null  # read from the page cache, as the big book is
echo "normal book:               $(usage "$big")"
echo "first line a tenth of it:  $(usage "$work/long-line-$size.txt")"

instructions() {  # instructions TOOL NAME: callgrind's count for the 10 MB book
  printf '%s\r\n%s\r\n' "$work/10m.txt" "$work/peak.csv" >"$work/names"
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$1" \
    <"$work/names" >/dev/null 2>"$work/callgrind.log"
  awk -v n="$2" -v b="$(stat -c %s "$work/10m.txt")" '/Collected/ { i = $NF } END {
    printf "callgrind%s: %d instructions for %d bytes: %.2f per input byte\n", n, i, b, i / b }' \
    "$work/callgrind.log"
}
instructions "$bin/kavro2csv" ""
[ -z "$before" ] || instructions "$before" " (before)"
rm -f "$work/peak.csv" "$work/tool.csv"

# The conversion alone, in memory, on each path this processor has: user
# time per byte, without the system's share and its noise. With BEFORE, the
# convert_benchmark beside that build too, the two in alternation, and what
# the new one gives for each byte/s of the old.
speeds() {  # speeds BENCHMARK: "path bytes/s" for each path, one run of each
  "$1" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"convertBook\// { gsub(/"|convertBook\//, "", $1); print $1, $6 }'
}
before_benchmark="${before:+$(dirname "$before")/convert_benchmark}"
[ -n "$before_benchmark" ] && [ -x "$before_benchmark" ] || before_benchmark=
if [ -x "$bin/convert_benchmark" ]; then
  : >"$work/speeds"
  for ((i = 1; i <= 5; i++)); do
    speeds "$bin/convert_benchmark" | sed 's/^/after /' >>"$work/speeds"
    [ -z "$before_benchmark" ] || speeds "$before_benchmark" | sed 's/^/before /' >>"$work/speeds"
  done
  for path in $(awk '$1 == "after" { print $2 }' "$work/speeds" | awk '!seen[$0]++'); do
    after_speed=$(awk -v p="$path" '$1 == "after" && $2 == p { print $3 }' "$work/speeds" | median)
    line=$(awk -v p="$path" -v s="$after_speed" \
      'BEGIN { printf "convert_benchmark %-8s %6.2f GiB/s", p, s / 2^30 }')
    if [ -n "$before_benchmark" ]; then
      before_speed=$(awk -v p="$path" '$1 == "before" && $2 == p { print $3 }' "$work/speeds" | median)
      line+=$(awk -v a="$after_speed" -v b="$before_speed" \
        'BEGIN { if (b > 0) printf ", before %6.2f GiB/s: %.2f times", b / 2^30, a / b }')
    fi
    echo "$line (medians of 5 runs)"
  done
fi
