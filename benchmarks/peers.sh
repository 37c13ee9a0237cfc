#!/usr/bin/env bash
# velk against other local-search SAT solvers, on the same files, one
# process at a time, interleaved round by round; medians of the rounds.
#
#   benchmarks/peers.sh [--velk PATH] [--module PATH] [--rounds N] [--work DIR]
#                       [--yalsat PATH] [--probsat PATH] [--walksat PATH]
#                       [--velk-before PATH] [--floors DIR]
#
# The peers are binaries the user gives (none is built or shipped here); each
# is run with its own command line, so each option names which kind it is.
# Any subset may be given, none too (velk's figures alone). --velk-before
# names another build of velk (an earlier commit's build/bin/velk, its
# module beside it), measured as velk is: the same table then shows the
# change.
#
# --floors names a folder holding floor.c and replay.c, two measuring
# programs (never part of velk): they are built into the work folder at run
# time (gcc; replay against mimalloc) and measured beside velk, as floors:
#   - floor.c: the fastest flip loop of the module's search without its
#     metering or its exact draws (`floor FILE 0`: the module's max_flips),
#     its flips/s beside velk's search, and velk's over it;
#   - replay.c: the set-up's allocation sequence for the file and nothing
#     else (derived once, untimed; replayed in a fresh process, every new
#     byte written), its time beside the module's set-up at 1,000,000 /
#     4,200 as `velk bench` splits the call, and velk's over it (above 1:
#     velk slower).
#
# The reading of a file is measured against benchmarks/plain_reader.c, a
# plain fast reader of DIMACS (the file mapped, its SHA-256, the same
# clause records), built into the work folder at run time (gcc, -lcrypto
# -lz): velk's figure is the whole `velk solve FILE --fuel 1` (reading,
# hashing and handing the challenge to a child whose call ends at its
# first block, and exit), the plain reader's its whole process, both for
# the file at 1,000,000 / 4,200 and its gzip form.
#
# Figures, velk's and each peer's side by side, each peer's with its ratio
# (above 1: velk ahead):
#   - search flips/s at 5,000 / 4,267, 50,000 / 4,200 and 200,000 / 4,000
#     (variables / clause ratio in permille): velk's as `velk bench` gives
#     it (max_flips over the search's time, the metered module); a peer's as
#     flips / (time with max_flips - time with a flip limit of 1), the flips
#     being what it printed (fewer when it found a solution);
#   - the whole process at 1,000,000 / 4,200: `velk solve FILE` against the
#     peer with a flip limit of 1 (reading, set-up and exit), wall seconds;
#   - that process's peak resident memory (the largest process; for velk,
#     its solve's child or itself, whichever is larger), MiB.
# The challenges are `velk generate --format dimacs` of seed 0; peers get
# them without the comment line before the header, and walksat, which
# aborts on repeated literals, with repeats and tautologies removed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
velk=$root/build/bin/velk
module=
rounds=5
work=
floors=
declare -A peers=()
peer_order=()

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
while (($#)); do
    case $1 in
    --velk) velk=$2; shift 2 ;;
    --module) module=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --floors)
        [[ -r $2/floor.c && -r $2/replay.c ]] || { echo "peers.sh: $2 (--floors) holds no floor.c and replay.c." >&2; exit 1; }
        floors=$(realpath "$2"); shift 2 ;;
    --yalsat | --probsat | --walksat | --velk-before)
        name=${1#--}
        [[ -x $2 ]] || { echo "peers.sh: $2 ($1) is not an executable file." >&2; exit 1; }
        peers[$name]=$(realpath "$2")
        peer_order+=("$name")
        shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "peers.sh: unknown argument '$1' (see --help)." >&2; exit 1 ;;
    esac
done
[[ -x $velk ]] || { echo "peers.sh: no velk at $velk (build first, or give --velk)." >&2; exit 1; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "peers.sh: --rounds takes a count above 0." >&2; exit 1; }
if [[ -z $work ]]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
module_args=()
[[ -n $module ]] && module_args=(--module "$module")

search_sizes=("5000 4267" "50000 4200" "200000 4000")
setup_size="1000000 4200"

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Seconds since the epoch, with microseconds.
now() { echo "${EPOCHREALTIME/,/.}"; }

prepare() { # variables permille
    local base=$work/c_$1_$2
    [[ -s $base.cnf ]] && return
    "$velk" generate --track "num_variables=$1,clause_ratio_permille=$2" --format dimacs \
        --output "$base.cnf"
    grep -v '^c' "$base.cnf" > "$base.peer.cnf"
    awk '$1 == "p" { variables = $3; next }
         { delete seen; out = ""; tautology = 0
           for (i = 1; i <= NF && $i != 0; i++) {
               if ((-$i) in seen) tautology = 1
               if (!($i in seen)) { seen[$i] = 1; out = out $i " " } }
           if (!tautology) kept[++n] = out "0" }
         END { print "p cnf", variables, n; for (i = 1; i <= n; i++) print kept[i] }' \
        "$base.peer.cnf" > "$base.walksat.cnf"
}

# Runs a peer on a file with a flip limit; prints "wall_seconds flips peak_kib".
run_peer() { # name file flips
    local name=$1 file=$2 flips=$3 out=$work/peer.out start end
    local -a command
    case $name in
    yalsat) command=("${peers[$name]}" -v "$file" 1 "$flips") ;;
    probsat) command=("${peers[$name]}" --runs 1 --maxflips "$flips" "$file" 1) ;;
    walksat) command=(env PEER_WALKSAT_SEED=1 PEER_WALKSAT_CUTOFF="$flips" PEER_WALKSAT_TRIES=1
        "${peers[$name]}") ;;
    esac
    start=$(now)
    if [[ $name == walksat ]]; then
        /usr/bin/time -f '%M' -o "$work/peer.time" "${command[@]}" < "$file" > "$out" 2>&1 || true
    else
        /usr/bin/time -f '%M' -o "$work/peer.time" "${command[@]}" > "$out" 2>&1 || true
    fi
    end=$(now)
    local done
    case $name in
    yalsat) done=$(sed -n 's/^c \([0-9]*\) flips,.*/\1/p' "$out" | tail -1) ;;
    probsat) done=$(sed -n 's/^c numFlips *: *\([0-9]*\).*/\1/p' "$out" | tail -1) ;;
    walksat) done=$(sed -n 's/^total flips = *\([0-9]*\).*/\1/p' "$out" | tail -1) ;;
    esac
    [[ -n $done ]] || { echo "peers.sh: $name printed no flip count on $file:" >&2; tail -3 "$out" >&2; exit 1; }
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') $done $(tail -1 "$work/peer.time")"
}

peer_file() { # name variables permille
    if [[ $1 == walksat ]]; then echo "$work/c_$2_$3.walksat.cnf"; else echo "$work/c_$2_$3.peer.cnf"; fi
}

echo "velk       $("$velk" --version)"
for name in "${peer_order[@]}"; do
    if [[ $name == velk-before ]]; then
        echo "$(printf '%-10s' "$name") ${peers[$name]} ($("${peers[$name]}" --version))"
    else
        echo "$(printf '%-10s' "$name") ${peers[$name]}"
    fi
done
echo "rounds     $rounds; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "${search_sizes[@]}" "$setup_size"; do prepare $size; done
set -- $setup_size
[[ -s $work/c_$1_$2.cnf.gz ]] || gzip -k "$work/c_$1_$2.cnf"
gcc -O2 "$root/benchmarks/plain_reader.c" -lcrypto -lz -o "$work/plain_reader"
if [[ -n $floors ]]; then
    echo "floors     $floors"
    gcc -O3 -DCACHED=1 -DHUGE=1 -DPREFETCH=1 -DSTRIDE4=1 "$floors/floor.c" -lm -o "$work/floor"
    gcc -O2 "$floors/replay.c" -lmimalloc -o "$work/replay"
    set -- $setup_size
    "$work/replay" derive "$work/c_$1_$2.cnf" "$work/replay.ops" 2> /dev/null
fi

declare -A figure=()   # figure[key] = lines of one value per round
add() { figure[$1]+="$2"$'\n'; }

for size in "${search_sizes[@]}"; do
    set -- $size
    file=$work/c_$1_$2.cnf
    for ((round = 1; round <= rounds; round++)); do
        bench=$("$velk" bench "$file" --rounds 1 "${module_args[@]}" 2> /dev/null)
        # The file's last line is its search's (max_flips, flips/s, set-up, ...).
        line=$(awk -v f="$file" '$1 == f {last = $0} END {print last}' <<< "$bench")
        max_flips=$(awk '{print $2}' <<< "$line")
        flips_per_second=$(awk '{print $3}' <<< "$line")
        [[ $flips_per_second =~ ^[0-9] ]] || { echo "peers.sh: velk bench measured no search on $file (solved?):" >&2; echo "$line" >&2; exit 1; }
        add "velk $1" "$flips_per_second"
        if [[ -n $floors ]]; then
            theirs=$("$work/floor" "$work/c_$1_$2.peer.cnf" 0 | sed -n 's|.* flips/s \([0-9.e+]*\)$|\1|p')
            [[ -n $theirs ]] || { echo "peers.sh: floor printed no flips/s on c_$1_$2." >&2; exit 1; }
            add "floor $1" "$theirs"
            add "floor $1 ratio" "$(awk -v v="$flips_per_second" -v p="$theirs" 'BEGIN {print v / p}')"
        fi
        for name in "${peer_order[@]}"; do
            if [[ $name == velk-before ]]; then
                theirs=$(awk -v f="$file" '$1 == f {last = $3} END {print last}' <<< "$("${peers[$name]}" bench "$file" --rounds 1 2> /dev/null)")
                add "$name $1" "${theirs:-0}"
                continue
            fi
            peer=$(peer_file "$name" $1 $2)
            read -r one _ _ < <(run_peer "$name" "$peer" 1)
            read -r many flips _ < <(run_peer "$name" "$peer" "$max_flips")
            add "$name $1" "$(awk -v f="$flips" -v a="$many" -v b="$one" 'BEGIN {print (a > b ? f / (a - b) : 0)}')"
        done
    done
done

set -- $setup_size
file=$work/c_$1_$2.cnf
for ((round = 1; round <= rounds; round++)); do
    if [[ -n $floors ]]; then
        bench=$("$velk" bench "$file" --rounds 1 "${module_args[@]}" 2> /dev/null)
        mine=$(awk -v f="$file" '$1 == f {last = $6} END {print last}' <<< "$bench")
        [[ $mine =~ ^[0-9] ]] || { echo "peers.sh: velk bench measured no set-up on $file:" >&2; echo "$bench" >&2; exit 1; }
        theirs=$("$work/replay" run "$work/replay.ops" 1 | sed -n 's/.* setup \([0-9.]*\) s .*/\1/p')
        [[ -n $theirs ]] || { echo "peers.sh: replay printed no set-up time." >&2; exit 1; }
        add "velk setup" "$mine"
        add "replay setup" "$theirs"
        add "replay setup ratio" "$(awk -v v="$mine" -v p="$theirs" 'BEGIN {print v / p}')"
    fi
    for form in cnf cnf.gz; do
        start=$(now)
        "$velk" solve "$work/c_$1_$2.$form" --fuel 1 "${module_args[@]}" > /dev/null 2>&1 || true
        end=$(now)
        mine=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
        start=$(now)
        "$work/plain_reader" "$work/c_$1_$2.$form" > /dev/null
        end=$(now)
        theirs=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
        add "velk reading $form" "$mine"
        add "plain reading $form" "$theirs"
        add "plain reading $form ratio" "$(awk -v v="$mine" -v p="$theirs" 'BEGIN {print v / p}')"
    done
    start=$(now)
    /usr/bin/time -f '%M' -o "$work/velk.time" "$velk" solve "$file" "${module_args[@]}" > /dev/null 2>&1 || true
    end=$(now)
    velk_wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
    velk_peak=$(tail -1 "$work/velk.time")
    add "velk wall" "$velk_wall"
    add "velk peak" "$velk_peak"
    for name in "${peer_order[@]}"; do
        if [[ $name == velk-before ]]; then
            start=$(now)
            /usr/bin/time -f '%M' -o "$work/peer.time" "${peers[$name]}" solve "$file" > /dev/null 2>&1 || true
            end=$(now)
            wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
            peak=$(tail -1 "$work/peer.time")
        else
            read -r wall _ peak < <(run_peer "$name" "$(peer_file "$name" $1 $2)" 1)
        fi
        add "$name wall" "$wall"
        add "$name peak" "$peak"
        add "$name wall ratio" "$(awk -v v="$velk_wall" -v p="$wall" 'BEGIN {print p / v}')"
        add "$name peak ratio" "$(awk -v v="$velk_peak" -v p="$peak" 'BEGIN {print p / v}')"
    done
done

# Per-round ratios of the search figures, from the rounds' own values.
for size in "${search_sizes[@]}"; do
    set -- $size
    mapfile -t mine <<< "${figure["velk $1"]%$'\n'}"
    for name in "${peer_order[@]}"; do
        mapfile -t theirs <<< "${figure["$name $1"]%$'\n'}"
        figure["$name $1 ratio"]=
        for ((i = 0; i < rounds; i++)); do
            add "$name $1 ratio" "$(awk -v v="${mine[i]}" -v p="${theirs[i]}" 'BEGIN {print (p > 0 ? v / p : 0)}')"
        done
    done
done

med() { printf '%s' "${figure[$1]}" | median; }
cell() { # key format scale
    awk -v v="$(med "$1")" -v s="$3" -v f="$2" 'BEGIN {printf f, v * s}'
}

echo
header="| figure | velk"
rule="|---|---"
[[ -n $floors ]] && { header+=" | floor | velk / floor"; rule+="|---|---"; }
for name in "${peer_order[@]}"; do header+=" | $name | velk ahead of $name"; rule+="|---|---"; done
echo "$header |"
echo "$rule|"
for size in "${search_sizes[@]}"; do
    set -- $size
    row="| search, $1 / $2, flips/s | $(cell "velk $1" '%.2f M' 1e-6)"
    [[ -n $floors ]] && row+=" | $(cell "floor $1" '%.2f M' 1e-6) | $(cell "floor $1 ratio" '%.2f' 1)"
    for name in "${peer_order[@]}"; do
        row+=" | $(cell "$name $1" '%.2f M' 1e-6) | $(cell "$name $1 ratio" '%.2f' 1)"
    done
    echo "$row |"
done
set -- $setup_size
# The floors have no figure of the whole process: their cells say so.
no_floor=
[[ -n $floors ]] && no_floor=" | — | —"
if [[ -n $floors ]]; then
    row="| module set-up, $1 / $2, s | $(cell "velk setup" '%.3f' 1) | $(cell "replay setup" '%.3f' 1) | $(cell "replay setup ratio" '%.2f' 1)"
    for name in "${peer_order[@]}"; do row+=" | — | —"; done
    echo "$row |"
fi
row="| whole process, $1 / $2, s | $(cell "velk wall" '%.2f' 1)$no_floor"
for name in "${peer_order[@]}"; do row+=" | $(cell "$name wall" '%.2f' 1) | $(cell "$name wall ratio" '%.2f' 1)"; done
echo "$row |"
row="| its peak memory, MiB | $(cell "velk peak" '%.0f' $(awk 'BEGIN {print 1 / 1024}'))$no_floor"
for name in "${peer_order[@]}"; do row+=" | $(cell "$name peak" '%.0f' $(awk 'BEGIN {print 1 / 1024}')) | $(cell "$name peak ratio" '%.2f' 1)"; done
echo "$row |"
echo
echo "| reading, $1 / $2 (read, hash, hand over), s | velk | plain reader | velk / plain reader |"
echo "|---|---|---|---|"
echo "| DIMACS | $(cell "velk reading cnf" '%.3f' 1) | $(cell "plain reading cnf" '%.3f' 1) | $(cell "plain reading cnf ratio" '%.2f' 1) |"
echo "| DIMACS, gzip | $(cell "velk reading cnf.gz" '%.3f' 1) | $(cell "plain reading cnf.gz" '%.3f' 1) | $(cell "plain reading cnf.gz ratio" '%.2f' 1) |"
echo
echo "Medians of $rounds rounds (ratios: the median of the rounds' own ratios); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
