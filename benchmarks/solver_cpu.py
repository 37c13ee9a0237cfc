#!/usr/bin/env python3
"""velk's CPU time of an external solver's run against the solver's own report.

  benchmarks/solver_cpu.py [--velk PATH] [--rounds N] [--work DIR]
                           [--yalsat PATH] [--probsat PATH] [--walksat PATH]

Each solver runs through `velk batch --solver-command`, one pair per round
(seed numbers 1..N, N pairs at a time), in two ways:
  - bare: the solver is velk's child itself (sh execs it), its output
    written to a file, from which its own report is read (velk reads no
    answer then: its status is what the exit status alone says);
  - wrapped: a `sh -c` wrapper runs the solver as its child and pipes its
    output through `tee`, as a wrapper that adapts a solver's input or
    output does (walksat, which reads standard input and prints no status
    line, needs one).
For each, the table gives the medians over the rounds of velk's
`cpu_seconds` and of the process time the solver printed, and the
median, least and largest ratio of the two (velk / solver); the last column
says whether every round is within 10 %.

cadical and minisat are Debian's (found on PATH); yalsat, probsat and
walksat are measured only when their programs are given (builds of the
user's: velk ships none; walksat's is the copy that reads
PEER_WALKSAT_SEED, PEER_WALKSAT_CUTOFF and PEER_WALKSAT_TRIES). The
instances are made with `velk generate --model uniform` into the work
folder: unsatisfiable 280-variable formulas at ratio 4.5 for the complete
solvers (a few seconds each), a 20,000-variable one at ratio 4.2 with a
limit of 20 million flips for the local searches.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FLIPS = 20000000


def solvers(arguments):
    """(name, instance, command for sh to run, pattern of its own CPU time)."""
    found = []
    for name in ("cadical", "minisat"):
        if not shutil.which(name):
            sys.exit(f"solver_cpu.py: no {name} on PATH (apt-get install {name})")
    found.append(("cadical", "complete.cnf", 'cadical --seed="$SEED" "$FILE"',
                  r"total process time since initialization:\s+([0-9.]+)"))
    found.append(("minisat", "complete.cnf", 'minisat -rnd-seed="$SEED" "$FILE" /dev/stdout',
                  r"^CPU time\s+:\s+([0-9.]+) s"))
    if arguments.yalsat:
        found.append(("yalsat", "local.cnf", f'"{arguments.yalsat}" -v -n "$FILE" "$SEED" {FLIPS}',
                      r"^c total process time of ([0-9.]+) seconds"))
    if arguments.probsat:
        found.append(("probsat", "local.cnf",
                      f'"{arguments.probsat}" --runs 1 --maxflips {FLIPS} "$FILE" "$SEED"',
                      r"^c CPU Time\s+:\s+([0-9.]+)"))
    if arguments.walksat:
        found.append(("walksat", "local.cnf",
                      f'env PEER_WALKSAT_SEED="$SEED" PEER_WALKSAT_CUTOFF={FLIPS} '
                      f'PEER_WALKSAT_TRIES=1 "{arguments.walksat}" < "$FILE"',
                      r"^total elapsed seconds = ([0-9.]+)"))
    return found


def template(command, wrapped):
    """velk's template for `command`, which names $FILE, $SEED and writes
    to standard output; its output is also copied to $REPORT."""
    setting = 'FILE=$1 SEED=$2 REPORT=$3; '
    if wrapped:
        # sh runs the solver as its child, and tee beside it.
        script = setting + command + ' | tee "$REPORT"'
        return f"sh -c '{script}' sh {{file}} {{seed}} report-{{seed}}.txt"
    # sh becomes the solver, its output going to the report alone (a
    # process beside it would be killed as the run ends, before it had
    # copied the last lines): velk reads no answer, and the run is the
    # solver's process alone.
    script = setting + "exec " + command + ' > "$REPORT"'
    return f"sh -c '{script}' sh {{file}} {{seed}} report-{{seed}}.txt"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velk", default=os.path.join(ROOT, "build", "bin", "velk"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--work")
    parser.add_argument("--yalsat")
    parser.add_argument("--probsat")
    parser.add_argument("--walksat")
    arguments = parser.parse_args()
    work = arguments.work or tempfile.mkdtemp(prefix="velk-solver-cpu-")
    os.makedirs(work, exist_ok=True)
    velk = os.path.abspath(arguments.velk)

    def generate(name, options):
        path = os.path.join(work, name)
        if not os.path.exists(path):
            text = subprocess.run([velk, "generate", "--model", "uniform"] + options,
                                  check=True, capture_output=True, text=True).stdout
            # Peers want no comment before the header.
            with open(path, "w") as out:
                out.write("".join(line + "\n" for line in text.splitlines()
                                  if not line.startswith("c")))
        return path

    generate("complete.cnf", ["--vars", "280", "--ratio", "4.5", "--seed", "1"])
    generate("local.cnf", ["--vars", "20000", "--ratio", "4.2", "--seed", "1"])

    rows = []
    for name, instance, command, pattern in solvers(arguments):
        for wrapped in (False, True):
            folder = os.path.join(work, f"{name}-{'wrapped' if wrapped else 'bare'}")
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            done = subprocess.run(
                [velk, "batch", os.path.join(work, instance), "--seeds", f"1..{arguments.rounds}",
                 "--jobs", str(arguments.rounds), "--progress", "0",
                 "--solver-command", template(command, wrapped)],
                cwd=folder, capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit(f"solver_cpu.py: velk batch for {name} failed: {done.stderr.strip()}")
            ratios, own_times, velk_times, statuses = [], [], [], set()
            for line in done.stdout.splitlines():
                value = json.loads(line)
                with open(os.path.join(folder, f"report-{value['seed_number']}.txt")) as report:
                    found = re.findall(pattern, report.read(), re.MULTILINE)
                if not found:
                    sys.exit(f"solver_cpu.py: {name} printed no process time in {folder}")
                own = float(found[-1])
                velk_times.append(value["cpu_seconds"])
                own_times.append(own)
                ratios.append(value["cpu_seconds"] / own)
                statuses.add(f"{value['status']}, processes {value['processes']}")
            rows.append((name, "wrapped" if wrapped else "bare", statistics.median(velk_times),
                         statistics.median(own_times), statistics.median(ratios), min(ratios),
                         max(ratios), "; ".join(sorted(statuses))))

    print(f"rounds {arguments.rounds}; instances and reports in {work}")
    print("| solver | run | velk cpu_seconds | solver's own | ratio median | least | largest "
          "| within 10 % | velk's status, processes |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, way, velk_cpu, own, ratio, least, largest, status in rows:
        within = "yes" if 0.9 <= least and largest <= 1.1 else "no"
        print(f"| {name} | {way} | {velk_cpu:.3f} s | {own:.3f} s | {ratio:.4f} | {least:.4f} "
              f"| {largest:.4f} | {within} | {status} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
