#!/usr/bin/env bash
# Measures KALVENTO's conversion against the bare 128-byte I/O floor, a plain copy and the usual
# tools, a repository of 80,000 files against git and dos2unix, its cost per byte from 1 to 256
# MiB, its stop latency (also while it waits on a pipe),
# gauge repaints, memory and analysis time, and prints one table of ratios; then the converter
# alone, in memory, per kernel (Google Benchmark), in bytes per nanosecond and nanoseconds per
# line break written.
#
#   bash bench/run.sh            ROUNDS=7 by default; BENCH_DATA=folder for the inputs
#
# Inputs are made deterministically. Outputs go to a tmpfs folder (/dev/shm) when there is one,
# so the disk's writeback does not blur the comparison; every contender writes to the same place.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF \
    -DKALVENTO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
bin=$build/bin
data=${BENCH_DATA:-$build/data}
mkdir -p "$data"
out=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "$data" )/kalvento-bench-XXXXXX")
cleanup() {
    jobs -p | xargs -r kill 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT
rounds=${ROUNDS:-7}
cli_block=65536  # kalvento-cli's block, as cli/Actions.cpp chooses it
export QT_QPA_PLATFORM=offscreen

make_input() {  # size in MiB, name, extra option
    [ -s "$data/$2" ] || "$bin/kalvento_make_bench_input" "$1" "$data/$2" ${3:-}
}
make_input 1 in1.txt
make_input 64 in64.txt
make_input 256 in256.txt
make_input 64 in64-no-lone-cr.txt --no-lone-cr
make_input 64 in64-utf8.txt --utf-8
# Japanese prose in Shift-JIS with CR LF, and the same in UTF-8 with LF (made by iconv and
# dos2unix, which is also what the UTF-8 to Shift-JIS rows start from).
[ -s "$data/ja64-sjis.txt" ] || "$bin/kalvento_make_japanese_input" 64 "$data/ja64-sjis.txt"
[ -s "$data/ja64-utf8.txt" ] ||
    iconv -f CP932 -t UTF-8 "$data/ja64-sjis.txt" | dos2unix > "$data/ja64-utf8.txt" 2>/dev/null
printf '%s\r\n' "$(head -c 900 "$data/in1.txt" | tr -d '\r\n')" > "$data/in1k.txt"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# One timed run of a command by hyperfine, in seconds.
seconds_of() {
    hyperfine --style none --runs 1 --export-csv "$out/run.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.4f\n", $2 }' "$out/run.csv"
}
# The median over five runs of a quick command, by hyperfine, in seconds.
quick_seconds_of() {
    hyperfine --style none --warmup 1 --runs 5 --export-csv "$out/run.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.4f\n", $4 }' "$out/run.csv"
}

# Every contender once per round, in turn, so that a slow spell of the machine hits all alike.
echo "Measuring $rounds rounds on 64 MiB ..." >&2
# Every kernel the machine runs, forced one at a time; the plain "cli" takes the best of them.
kernels=(scalar sse2)
grep -qw avx2 /proc/cpuinfo && kernels+=(avx2)
contenders=(floor core window tools cli whole utf8 whole_utf8 columns check copy cat dos2unix
    to_utf8 iconv_d2u iconv nkf to_sjis iconv_u2d iconv_back nkf_back)
for k in "${kernels[@]}"; do contenders+=("cli_$k"); done
for c in "${contenders[@]}" paints; do : > "$out/$c"; done
in64=$data/in64.txt
for _ in $(seq "$rounds"); do
    seconds_of -N "dd if=$in64 of=$out/dd.txt bs=128 status=none" >> "$out/floor"
    "$bin/kalvento_bench_core" convert "$in64" "$out/core.txt" 1 >> "$out/core"
    read -r s p _ < <("$bin/kalvento_bench_window" convert "$in64" "$out/window.txt" 1 2>/dev/null)
    echo "$s" >> "$out/window"; echo "$p" >> "$out/paints"
    seconds_of --shell bash "dos2unix < $data/in64-no-lone-cr.txt 2>/dev/null | fold -b -w 80 | unix2dos > $out/tools.txt 2>/dev/null" >> "$out/tools"
    quick_seconds_of -N "$bin/kalvento-cli --yes --to dos $in64 $out/cli.txt" >> "$out/cli"
    for k in "${kernels[@]}"; do
        KALVENTO_KERNEL=$k quick_seconds_of -N "$bin/kalvento-cli --yes --to dos $in64 $out/cli-$k.txt" >> "$out/cli_$k"
    done
    quick_seconds_of -N "$bin/kalvento-cli --yes --whole-characters --encoding=utf-8 --to dos $in64 $out/whole.txt" >> "$out/whole"
    # A fold by columns decodes every character: timed on a valid UTF-8 text, against the default
    # fold of the same text.
    quick_seconds_of -N "$bin/kalvento-cli --yes --to dos $data/in64-utf8.txt $out/utf8.txt" >> "$out/utf8"
    quick_seconds_of -N "$bin/kalvento-cli --yes --columns --to dos $data/in64-utf8.txt $out/columns.txt" >> "$out/columns"
    quick_seconds_of -N "$bin/kalvento-cli --yes --whole-characters --to dos $data/in64-utf8.txt $out/whole-utf8.txt" >> "$out/whole_utf8"
    quick_seconds_of -N -i "$bin/kalvento-cli --check --to dos $in64" >> "$out/check"
    quick_seconds_of -N "dd if=$in64 of=$out/copy.txt bs=64k status=none" >> "$out/copy"
    quick_seconds_of --shell bash "cat $in64 > $out/cat.txt" >> "$out/cat"
    quick_seconds_of --shell bash "dos2unix < $in64 > $out/dos2unix.txt 2>/dev/null" >> "$out/dos2unix"
    # Japanese Shift-JIS with CR LF into UTF-8 with LF, and back, against the transcoders.
    sjis=$data/ja64-sjis.txt; utf8=$data/ja64-utf8.txt
    quick_seconds_of -N "$bin/kalvento-cli --yes -t unix --to-encoding=utf-8 $sjis $out/to-utf8.txt" >> "$out/to_utf8"
    quick_seconds_of --shell bash "iconv -f CP932 -t UTF-8 $sjis | dos2unix > $out/iconv-d2u.txt 2>/dev/null" >> "$out/iconv_d2u"
    quick_seconds_of --shell bash "iconv -f CP932 -t UTF-8 $sjis > $out/iconv.txt" >> "$out/iconv"
    quick_seconds_of --shell bash "nkf -w -Lu -x $sjis > $out/nkf.txt" >> "$out/nkf"
    quick_seconds_of -N "$bin/kalvento-cli --yes -t dos --to-encoding=shift_jis $utf8 $out/to-sjis.txt" >> "$out/to_sjis"
    quick_seconds_of --shell bash "iconv -f UTF-8 -t CP932 $utf8 | unix2dos > $out/iconv-u2d.txt 2>/dev/null" >> "$out/iconv_u2d"
    quick_seconds_of --shell bash "iconv -f UTF-8 -t CP932 $utf8 > $out/iconv-back.txt" >> "$out/iconv_back"
    quick_seconds_of --shell bash "nkf -s -Lw -x $utf8 > $out/nkf-back.txt" >> "$out/nkf_back"
done
for c in "${contenders[@]}"; do echo "$c: $(tr "\n" " " < "$out/$c")" >&2; done
# Each round runs the contenders back to back, so a slow spell of the machine cancels out in the
# round's own ratio; the measure is the median of those ratios.
round_ratios() { paste -d' ' "$out/$1" "$out/$2" | awk '{ printf "%.4f\n", $1 / $2 }' | median; }
for c in "${contenders[@]}"; do declare "m_$c=$(median < "$out/$c")"; done
paints=$(sort -n "$out/paints" | tail -1)

# The usual tools are an oracle too: on input without lone CR they must give our bytes exactly;
# the window, the core alone and kalvento-cli must agree to the byte.
"$bin/kalvento_bench_core" convert "$data/in64-no-lone-cr.txt" "$out/ours.txt" 1 >/dev/null
cmp -s "$out/ours.txt" "$out/tools.txt" && oracle="identical bytes" || oracle="DIFFERENT BYTES"
cmp -s "$out/core.txt" "$out/window.txt" || oracle="$oracle; window and core DIFFER"
cmp -s "$out/core.txt" "$out/cli.txt" || oracle="$oracle; kalvento-cli and core DIFFER"
# The transcoders are an oracle too: their output folded by characters must be ours.
"$bin/kalvento-cli" -q --yes -w -e utf-8 -t unix "$out/iconv-d2u.txt" "$out/iconv-d2u-folded.txt"
cmp -s "$out/to-utf8.txt" "$out/iconv-d2u-folded.txt" && to_utf8_oracle="identical bytes" ||
    to_utf8_oracle="DIFFERENT BYTES"
"$bin/kalvento-cli" -q --yes -w -e cp932 -t dos "$out/iconv-u2d.txt" "$out/iconv-u2d-folded.txt"
cmp -s "$out/to-sjis.txt" "$out/iconv-u2d-folded.txt" && to_sjis_oracle="identical bytes" ||
    to_sjis_oracle="DIFFERENT BYTES"

echo "Measuring the cost per byte from 1 to 256 MiB ..." >&2
# What a run costs whatever its size (opening, measuring, the buffers' first touch) is measured on
# an empty input and taken off, so that what remains is the cost of the bytes themselves.
: > "$out/empty.txt"
fixed_128=$("$bin/kalvento_bench_core" convert "$out/empty.txt" "$out/pb.txt" 9 128)
fixed_cli=$("$bin/kalvento_bench_core" convert "$out/empty.txt" "$out/pb.txt" 9 "$cli_block")
per_byte() {  # input, size in MiB, block, fixed seconds: nanoseconds per input byte, median of 3
    local seconds
    seconds=$("$bin/kalvento_bench_core" convert "$1" "$out/pb.txt" 3 "$3")
    awk -v s="$seconds" -v f="$4" -v m="$2" 'BEGIN { printf "%.3f", (s - f) * 1e9 / (m * 1048576) }'
}
for size in 1 64 256; do
    declare "pb_128_$size=$(per_byte "$data/in$size.txt" "$size" 128 "$fixed_128")"
    declare "pb_cli_$size=$(per_byte "$data/in$size.txt" "$size" "$cli_block" "$fixed_cli")"
done
flatness() {  # the largest over the smallest of three values
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[NR] / v[1] }'
}
flat_128=$(flatness "$pb_128_1" "$pb_128_64" "$pb_128_256")
flat_cli=$(flatness "$pb_cli_1" "$pb_cli_64" "$pb_cli_256")

echo "Measuring stop latency, memory and analysis ..." >&2
: > "$out/stop"
for delay in 150 300 450 600 750; do
    "$bin/kalvento_bench_window" stop "$data/in256.txt" "$out/stop.txt" "$delay" 2>/dev/null | cut -d' ' -f1 >> "$out/stop"
done
stop_median=$(median < "$out/stop"); stop_worst=$(sort -g "$out/stop" | tail -1)
# A run that waits on a FIFO whose writer has paused: the window's 中止, and kalvento-cli's Ctrl-C.
: > "$out/stop-wait"; : > "$out/stop-cli"
for delay in 200 300 400; do
    rm -f "$out/fifo"; mkfifo "$out/fifo"
    (printf 'a line before the pause\n'; sleep 30) > "$out/fifo" &
    writer=$!
    "$bin/kalvento_bench_window" stop "$out/fifo" "$out/stop-wait.txt" "$delay" 2>/dev/null | cut -d' ' -f1 >> "$out/stop-wait"
    kill "$writer" 2>/dev/null || true; wait "$writer" 2>/dev/null || true

    rm -f "$out/fifo"; mkfifo "$out/fifo"
    (printf 'a line before the pause\n'; sleep 30) > "$out/fifo" &
    writer=$!
    "$bin/kalvento-cli" --yes "$out/fifo" "$out/stop-cli.txt" 2>/dev/null &
    cli=$!
    sleep "0.$delay"
    start=$(date +%s%N)
    kill -INT "$cli"
    wait "$cli" 2>/dev/null || true
    echo "$(( ($(date +%s%N) - start) / 1000 ))" | awk '{ printf "%.2f\n", $1 / 1000 }' >> "$out/stop-cli"
    kill "$writer" 2>/dev/null || true; wait "$writer" 2>/dev/null || true
done
stop_wait_worst=$(sort -g "$out/stop-wait" | tail -1); stop_cli_worst=$(sort -g "$out/stop-cli" | tail -1)
echo "Measuring 1,000 small files in place ..." >&2
# On the disk, not on the tmpfs: what a batch in place pays for is the disk's sync. Every round
# starts from fresh copies of the same files, for kalvento-cli and dos2unix alike.
small=$data/small
if [ ! -s "$small/f1000.txt" ]; then
    mkdir -p "$small"
    for i in $(seq 1000); do
        head -c $(( 5000 + (i * 7919) % 15000 )) "$data/in1.txt" > "$small/f$i.txt"
    done
fi
batch=$data/batch
: > "$out/inplace"; : > "$out/auto"; : > "$out/d2u-inplace"
fresh="rm -rf $batch && cp -r $small $batch && sync"
for _ in $(seq "$rounds"); do
    seconds_of --prepare "$fresh" --shell bash \
        "$bin/kalvento-cli -q -i -t unix $batch/*.txt" >> "$out/inplace"
    seconds_of --prepare "$fresh" --shell bash \
        "dos2unix -q $batch/*.txt" >> "$out/d2u-inplace"
    seconds_of --prepare "$fresh" --shell bash \
        "$bin/kalvento-cli -q -a -t unix $batch/*.txt" >> "$out/auto"
done
rm -rf "$batch"
r_inplace=$(round_ratios inplace d2u-inplace); r_auto=$(round_ratios auto d2u-inplace)

echo "Measuring a git repository of 80,000 files ..." >&2
# Made once and kept in the data folder (it takes a minute); every round of a run in place starts
# from a fresh copy of it, for kalvento-cli and dos2unix alike.
tree=$data/tree80k
[ -d "$tree/.git" ] || python3 bench/MakeBenchTree.py "$tree" 80000
work=$data/tree-work
fresh_tree="rm -rf $work && cp -a $tree $work"
tree_rounds=${TREE_ROUNDS:-3}
for c in tcheck teol tcheck1 tcheck2 tinplace td2u tinplace1 tinplace2; do : > "$out/$c"; done
for _ in $(seq "$tree_rounds"); do
    seconds_of -i "$bin/kalvento-cli --check -r --rules $tree" >> "$out/tcheck"
    seconds_of "git -C $tree ls-files --eol" >> "$out/teol"
    seconds_of -i "$bin/kalvento-cli -j 1 --check -r --rules $tree" >> "$out/tcheck1"
    seconds_of -i "$bin/kalvento-cli -j 2 --check -r --rules $tree" >> "$out/tcheck2"
    seconds_of --prepare "$fresh_tree" "$bin/kalvento-cli -q -i -r -t unix -W 0 $work" >> "$out/tinplace"
    seconds_of --prepare "$fresh_tree" --shell bash \
        "cd $work && git ls-files -z | xargs -0 dos2unix -q" >> "$out/td2u"
    seconds_of --prepare "$fresh_tree" "$bin/kalvento-cli -j 1 -q -i -r -t unix -W 0 $work" >> "$out/tinplace1"
    seconds_of --prepare "$fresh_tree" "$bin/kalvento-cli -j 2 -q -i -r -t unix -W 0 $work" >> "$out/tinplace2"
done
eval "$fresh_tree"
tree_memory=$(/usr/bin/time -f %M "$bin/kalvento-cli" -q -i -r -t unix -W 0 "$work" 2>&1 >/dev/null | tail -1)
rm -rf "$work"
r_tcheck=$(round_ratios tcheck teol); r_tinplace=$(round_ratios tinplace td2u)
r_tjobs=$(round_ratios tcheck2 tcheck1); r_tjobs_inplace=$(round_ratios tinplace2 tinplace1)
mem1=$("$bin/kalvento_bench_window" convert "$data/in1.txt" "$out/m1.txt" 1 2>/dev/null | cut -d' ' -f3)
mem256=$("$bin/kalvento_bench_window" convert "$data/in256.txt" "$out/m256.txt" 1 2>/dev/null | cut -d' ' -f3)
: > "$out/a1k"; : > "$out/a256"
for _ in 1 2 3 4 5; do
    "$bin/kalvento_bench_core" analyse "$data/in1k.txt" - 2000 >> "$out/a1k"
    "$bin/kalvento_bench_core" analyse "$data/in256.txt" - 2000 >> "$out/a256"
done
analyse1k=$(median < "$out/a1k"); analyse256=$(median < "$out/a256")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
at_most() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "holds" : "MISSED") }'; }
at_least() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v >= limit ? "holds" : "MISSED") }'; }
r_floor=$(round_ratios window floor); r_core_floor=$(round_ratios core floor)
r_core=$(round_ratios window core); r_tools=$(round_ratios tools window)
r_cli_copy=$(round_ratios cli copy); r_cli_cat=$(round_ratios cli cat)
r_tools_cli=$(round_ratios tools cli); r_dos2unix_cli=$(round_ratios dos2unix cli)
r_whole_cli=$(round_ratios whole cli); r_check_cli=$(round_ratios check cli)
r_columns_cli=$(round_ratios columns utf8); r_whole_utf8=$(round_ratios whole_utf8 utf8)
r_pipe_utf8=$(round_ratios iconv_d2u to_utf8); r_iconv_utf8=$(round_ratios iconv to_utf8)
r_nkf_utf8=$(round_ratios nkf to_utf8); r_pipe_sjis=$(round_ratios iconv_u2d to_sjis)
r_iconv_sjis=$(round_ratios iconv_back to_sjis); r_nkf_sjis=$(round_ratios nkf_back to_sjis)
mem_growth=$(awk -v a="$mem256" -v b="$mem1" 'BEGIN { printf "%.2f", (a - b) / 1024 }')
analyse_ratio=$(ratio "$analyse256" "$analyse1k")

row() { printf '| %-66s | %8s | %7s | %-7s |\n' "$@"; }
echo
echo "KALVENTO benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -r), $rounds rounds"
echo
row "measure" "value" "target" "verdict"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..68})" "----------" "---------" "---------"
row "window run / I/O floor (dd bs=128)" "$r_floor" "<= 1.05" "$(at_most "$r_floor" 1.05)"
row "core alone / I/O floor (dd bs=128)" "$r_core_floor" "<= 1.05" "$(at_most "$r_core_floor" 1.05)"
row "window run / core alone" "$r_core" "<= 1.10" "$(at_most "$r_core" 1.10)"
row "kalvento-cli / plain copy (dd bs=64k), the best kernel" "$r_cli_copy" "<= 1.25" "$(at_most "$r_cli_copy" 1.25)"
for k in "${kernels[@]}"; do
    row "kalvento-cli / plain copy (dd bs=64k), KALVENTO_KERNEL=$k" "$(round_ratios "cli_$k" copy)" "" ""
done
row "dos2unix, fold, unix2dos pipeline / kalvento-cli" "$r_tools_cli" ">= 6" "$(at_least "$r_tools_cli" 6)"
row "dos2unix alone / kalvento-cli" "$r_dos2unix_cli" ">= 3" "$(at_least "$r_dos2unix_cli" 3)"
row "kalvento-cli / cat" "$r_cli_cat" "" ""
row "kalvento-cli --whole-characters -e utf-8 / kalvento-cli, mixed text" "$r_whole_cli" "<= 1.10" "$(at_most "$r_whole_cli" 1.10)"
row "kalvento-cli --whole-characters / kalvento-cli, a UTF-8 text" "$r_whole_utf8" "" ""
row "kalvento-cli --columns / kalvento-cli, a UTF-8 text" "$r_columns_cli" "<= 1.25" "$(at_most "$r_columns_cli" 1.25)"
row "kalvento-cli --check / kalvento-cli (it writes nothing)" "$r_check_cli" "<= 1" "$(at_most "$r_check_cli" 1)"
row "iconv CP932 to UTF-8 | dos2unix / kalvento-cli --to-encoding=utf-8" "$r_pipe_utf8" ">= 3" "$(at_least "$r_pipe_utf8" 3)"
row "iconv CP932 to UTF-8 alone / the same" "$r_iconv_utf8" ">= 1" "$(at_least "$r_iconv_utf8" 1)"
row "nkf -w -Lu -x / the same" "$r_nkf_utf8" "" ""
row "iconv UTF-8 to CP932 | unix2dos / kalvento-cli --to-encoding=shift_jis" "$r_pipe_sjis" ">= 3" "$(at_least "$r_pipe_sjis" 3)"
row "iconv UTF-8 to CP932 alone / the same" "$r_iconv_sjis" ">= 1" "$(at_least "$r_iconv_sjis" 1)"
row "nkf -s -Lw -x / the same" "$r_nkf_sjis" "" ""
row "dos2unix, fold, unix2dos pipeline / window run" "$r_tools" "" ""
row "cost per byte, 128-byte blocks, largest / smallest of 1-256 MiB" "$flat_128" "<= 1.25" "$(at_most "$flat_128" 1.25)"
row "cost per byte, kalvento-cli's blocks, largest / smallest" "$flat_cli" "<= 1.25" "$(at_most "$flat_cli" 1.25)"
row "kalvento-cli -i, 1,000 files of 5-20 KB / dos2unix in place" "$r_inplace" "<= 1" "$(at_most "$r_inplace" 1)"
row "kalvento-cli -a, the same files / dos2unix in place" "$r_auto" "" ""
row "--check -r --rules, 80,000 files / git ls-files --eol" "$r_tcheck" "<= 1.0" "$(at_most "$r_tcheck" 1.0)"
row "-i -r -t unix -W 0, 80,000 files / git ls-files | xargs dos2unix" "$r_tinplace" "<= 0.5" "$(at_most "$r_tinplace" 0.5)"
row "--check -r --rules, 80,000 files, -j 2 / -j 1" "$r_tjobs" "<= 0.6" "$(at_most "$r_tjobs" 0.6)"
row "-i -r, 80,000 files, -j 2 / -j 1" "$r_tjobs_inplace" "<= 0.6" "$(at_most "$r_tjobs_inplace" 0.6)"
row "peak memory of -i -r over 80,000 files (MiB)" "$(awk -v k="$tree_memory" 'BEGIN { printf "%.1f", k / 1024 }')" "" ""
row "stop latency, median of 5 (ms)" "$stop_median" "<= 50" "$(at_most "$stop_median" 50)"
row "stop latency, worst of 5 (ms)" "$stop_worst" "<= 50" "$(at_most "$stop_worst" 50)"
row "stop latency waiting on a pipe, window, worst of 3 (ms)" "$stop_wait_worst" "<= 50" "$(at_most "$stop_wait_worst" 50)"
row "stop latency waiting on a pipe, kalvento-cli, worst of 3 (ms)" "$stop_cli_worst" "<= 50" "$(at_most "$stop_cli_worst" 50)"
row "gauge repaints per run, most" "$paints" "<= 101" "$(at_most "$paints" 101)"
row "peak memory growth, 256 MiB run over 1 MiB run (MiB)" "$mem_growth" "<= 5" "$(at_most "$mem_growth" 5)"
row "analysis time, 256 MiB file / 1 KiB file" "$analyse_ratio" "~ 1" ""
echo
echo "Median seconds for 64 MiB: I/O floor $m_floor, core alone $m_core, window $m_window;"
echo "kalvento-cli $m_cli (--whole-characters -e utf-8 $m_whole, --check $m_check), dd bs=64k $m_copy, cat $m_cat;"
echo "on the UTF-8 text kalvento-cli $m_utf8 (--whole-characters $m_whole_utf8, --columns $m_columns),"
echo "dos2unix alone $m_dos2unix;"
echo "the dos2unix, fold, unix2dos pipeline $m_tools ($oracle)."
echo "Japanese Shift-JIS into UTF-8: kalvento-cli $m_to_utf8 ($to_utf8_oracle with iconv | dos2unix,"
echo "folded), iconv | dos2unix $m_iconv_d2u, iconv $m_iconv, nkf $m_nkf; back: kalvento-cli $m_to_sjis"
echo "($to_sjis_oracle with iconv | unix2dos, folded), iconv | unix2dos $m_iconv_u2d, iconv $m_iconv_back, nkf $m_nkf_back."
echo "Nanoseconds per input byte, 1 / 64 / 256 MiB: 128-byte blocks $pb_128_1 / $pb_128_64 / $pb_128_256,"
echo "$cli_block-byte blocks $pb_cli_1 / $pb_cli_64 / $pb_cli_256; the fixed cost of a run taken off: $fixed_128 s, $fixed_cli s."
echo "Peak memory of the window run: $mem1 KiB (1 MiB input), $mem256 KiB (256 MiB input)."
echo "AnalyseLineBreaks: $analyse1k us (1 KiB file), $analyse256 us (256 MiB file)."
echo "1,000 small files (s): -i $(tr '\n' ' ' < "$out/inplace"), -a $(tr '\n' ' ' < "$out/auto"),"
echo "dos2unix in place $(tr '\n' ' ' < "$out/d2u-inplace")"
echo "80,000 files (s): --check -r --rules $(tr '\n' ' ' < "$out/tcheck")(-j 1 $(tr '\n' ' ' < "$out/tcheck1")-j 2 $(tr '\n' ' ' < "$out/tcheck2")),"
echo "git ls-files --eol $(tr '\n' ' ' < "$out/teol"); -i $(tr '\n' ' ' < "$out/tinplace")(-j 1 $(tr '\n' ' ' < "$out/tinplace1")-j 2 $(tr '\n' ' ' < "$out/tinplace2")),"
echo "dos2unix over git ls-files $(tr '\n' ' ' < "$out/td2u")"
echo "Stop latencies (ms): plain file $(tr '\n' ' ' < "$out/stop")"
echo "waiting on a pipe: window $(tr '\n' ' ' < "$out/stop-wait"), kalvento-cli $(tr '\n' ' ' < "$out/stop-cli")"

# The converter alone, in memory: no system call, so these figures hold still where the machine's
# calls do not. Medians of five repetitions, each at least half a second.
echo "Measuring the converter alone, in memory ..." >&2
"$bin/kalvento_bench_converter" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null > "$out/converter.csv"
echo
echo "The converter alone, in memory, 4 MiB to CR LF in 64 KiB runs (medians of 5):"
echo
printf '| %-44s | %8s | %8s | %-7s |\n' "text, way, kernel" "B/ns" "ns/break" "verdict"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "----------" "----------" "---------"
awk -F, '$1 ~ /_median"$/ {
    name = $1; gsub(/"|_median/, "", name); split(name, part, "/")
    verdict = name == "fold/mixed/avx2" ? ($11 >= 5 ? "holds" : "MISSED") : ""
    printf "| %-44s | %8.2f | %8.2f | %-7s |\n", part[2] ", " part[1] ", " part[3], $11, $12, verdict
}' "$out/converter.csv"
echo "(target: the mixed text by the byte fold with AVX2 at 5 bytes per nanosecond or more)"
