#!/usr/bin/env bash
# Measures KALVENTO's conversion against the bare 128-byte I/O floor and the usual tools, its
# stop latency, gauge repaints, memory and analysis time, and prints one table of ratios.
#
#   bash bench/run.sh            ROUNDS=7 by default; BENCH_DATA=folder for the inputs
#
# Inputs are made deterministically. Outputs go to a tmpfs folder (/dev/shm) when there is one,
# so the disk's writeback does not blur the comparison; every contender writes to the same place.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" dos2unix hyperfine

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF \
    -DKALVENTO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
bin=$build/bin
data=${BENCH_DATA:-$build/data}
mkdir -p "$data"
out=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "$data" )/kalvento-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT
rounds=${ROUNDS:-7}
export QT_QPA_PLATFORM=offscreen

make_input() {  # size in MiB, name, extra option
    [ -s "$data/$2" ] || "$bin/kalvento_make_bench_input" "$1" "$data/$2" ${3:-}
}
make_input 1 in1.txt
make_input 64 in64.txt
make_input 256 in256.txt
make_input 64 in64-no-lone-cr.txt --no-lone-cr
printf '%s\r\n' "$(head -c 900 "$data/in1.txt" | tr -d '\r\n')" > "$data/in1k.txt"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# One timed run of a command by hyperfine, in seconds.
seconds_of() {
    hyperfine --style none --runs 1 --export-csv "$out/run.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.4f\n", $2 }' "$out/run.csv"
}

# Every contender once per round, in turn, so that a slow spell of the machine hits all alike.
echo "Measuring $rounds rounds on 64 MiB ..." >&2
: > "$out/floor"; : > "$out/core"; : > "$out/window"; : > "$out/paints"; : > "$out/tools"
for _ in $(seq "$rounds"); do
    seconds_of -N "dd if=$data/in64.txt of=$out/dd.txt bs=128 status=none" >> "$out/floor"
    "$bin/kalvento_bench_core" convert "$data/in64.txt" "$out/core.txt" 1 >> "$out/core"
    read -r s p _ < <("$bin/kalvento_bench_window" convert "$data/in64.txt" "$out/window.txt" 1 2>/dev/null)
    echo "$s" >> "$out/window"; echo "$p" >> "$out/paints"
    seconds_of --shell bash "dos2unix < $data/in64-no-lone-cr.txt 2>/dev/null | fold -b -w 80 | unix2dos > $out/tools.txt 2>/dev/null" >> "$out/tools"
done
for f in floor core window tools; do echo "$f: $(tr "\n" " " < "$out/$f")" >&2; done
# Each round runs the contenders back to back, so a slow spell of the machine cancels out in the
# round's own ratio; the measure is the median of those ratios.
round_ratios() { paste -d' ' "$out/$1" "$out/$2" | awk '{ printf "%.4f\n", $1 / $2 }' | median; }
floor=$(median < "$out/floor"); core=$(median < "$out/core"); window=$(median < "$out/window")
tools=$(median < "$out/tools"); paints=$(sort -n "$out/paints" | tail -1)

# The usual tools are an oracle too: on input without lone CR they must give our bytes exactly.
"$bin/kalvento_bench_core" convert "$data/in64-no-lone-cr.txt" "$out/ours.txt" 1 >/dev/null
cmp -s "$out/ours.txt" "$out/tools.txt" && oracle="identical bytes" || oracle="DIFFERENT BYTES"
: > "$out/same"
for _ in $(seq "$rounds"); do
    "$bin/kalvento_bench_window" convert "$data/in64-no-lone-cr.txt" "$out/w.txt" 1 2>/dev/null | cut -d' ' -f1 >> "$out/same"
done
ours_same_input=$(median < "$out/same")
cmp -s "$out/core.txt" "$out/window.txt" || oracle="$oracle; window and core DIFFER"

echo "Measuring stop latency, memory and analysis ..." >&2
: > "$out/stop"
for delay in 150 300 450 600 750; do
    "$bin/kalvento_bench_window" stop "$data/in256.txt" "$out/stop.txt" "$delay" 2>/dev/null | cut -d' ' -f1 >> "$out/stop"
done
stop_median=$(median < "$out/stop"); stop_worst=$(sort -g "$out/stop" | tail -1)
mem1=$("$bin/kalvento_bench_window" convert "$data/in1.txt" "$out/m1.txt" 1 2>/dev/null | cut -d' ' -f3)
mem256=$("$bin/kalvento_bench_window" convert "$data/in256.txt" "$out/m256.txt" 1 2>/dev/null | cut -d' ' -f3)
: > "$out/a1k"; : > "$out/a256"
for _ in 1 2 3 4 5; do
    "$bin/kalvento_bench_core" analyse "$data/in1k.txt" - 2000 >> "$out/a1k"
    "$bin/kalvento_bench_core" analyse "$data/in256.txt" - 2000 >> "$out/a256"
done
analyse1k=$(median < "$out/a1k"); analyse256=$(median < "$out/a256")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "holds" : "MISSED") }'; }
r_floor=$(round_ratios window floor); r_core=$(round_ratios window core)
r_tools=$(ratio "$tools" "$ours_same_input")
mem_growth=$(awk -v a="$mem256" -v b="$mem1" 'BEGIN { printf "%.2f", (a - b) / 1024 }')
analyse_ratio=$(ratio "$analyse256" "$analyse1k")

echo
echo "KALVENTO benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -r), $rounds rounds"
echo
printf '| %-52s | %10s | %8s | %s\n' "measure" "value" "target" "verdict |"
printf '|%s|%s|%s|%s\n' "------------------------------------------------------" "------------" "----------" "---------|"
printf '| %-52s | %10s | %8s | %-7s |\n' "window run / I/O floor (dd bs=128)" "$r_floor" "<= 1.15" "$(verdict "$r_floor" 1.15)"
printf '| %-52s | %10s | %8s | %-7s |\n' "window run / core alone" "$r_core" "<= 1.10" "$(verdict "$r_core" 1.10)"
printf '| %-52s | %10s | %8s | %-7s |\n' "dos2unix, fold, unix2dos pipeline / window run" "$r_tools" "" ""
printf '| %-52s | %10s | %8s | %-7s |\n' "stop latency, median of 5 (ms)" "$stop_median" "<= 50" "$(verdict "$stop_worst" 50)"
printf '| %-52s | %10s | %8s | %-7s |\n' "stop latency, worst of 5 (ms)" "$stop_worst" "<= 50" "$(verdict "$stop_worst" 50)"
printf '| %-52s | %10s | %8s | %-7s |\n' "gauge repaints per run, most" "$paints" "<= 101" "$(verdict "$paints" 101)"
printf '| %-52s | %10s | %8s | %-7s |\n' "peak memory growth, 256 MiB run over 1 MiB run (MiB)" "$mem_growth" "<= 5" "$(verdict "$mem_growth" 5)"
printf '| %-52s | %10s | %8s | %-7s |\n' "analysis time, 256 MiB file / 1 KiB file" "$analyse_ratio" "~ 1" ""
echo
echo "Median seconds for 64 MiB: I/O floor $floor, core alone $core, window $window;"
echo "window on the input without lone CR $ours_same_input, the dos2unix, fold, unix2dos pipeline $tools ($oracle)."
echo "Peak memory of the window run: $mem1 KiB (1 MiB input), $mem256 KiB (256 MiB input)."
echo "AnalyseLineBreaks: $analyse1k us (1 KiB file), $analyse256 us (256 MiB file)."
echo "Stop latencies (ms): $(tr '\n' ' ' < "$out/stop")"
