#!/usr/bin/env python3
"""The documents' example transcripts, produced from the files they create.

Every indented block of README.md, CONTRIBUTING.md and docs/*.md that shows
a command with a `$ ` prompt follows a marker line `<!-- example: NAME -->`;
this script runs the commands of each NAME below, in a scratch folder
holding `build` (the build folder) and `examples` (the repository's), and
prints what they print. Every example is shown in one document at least.

  readme_examples.py --update [--build DIR]   rewrite the documents' blocks
                                              that differ, masked (and
                                              the pictures of
                                              figures that do not change
                                              per run); with
                                              --screenshots, also retake
                                              docs/report.png by chromium
                                              and the pictures of times
  readme_examples.py --check [--build DIR]    compare them, figures that
                                              change per machine or build
                                              masked; exit status 1 and a
                                              diff when they differ

The build folder is build/ unless --build (or $VELK_BUILD_DIR) names
another. Paths of the build and the repository are shown as under
/home/me/velk, so the documents read the same whoever regenerates them.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def documents():
    """The documents whose examples are produced: (name, path)."""
    names = ["README.md", "CONTRIBUTING.md"]
    folder = os.path.join(ROOT, "docs")
    names += sorted("docs/" + name for name in os.listdir(folder) if name.endswith(".md"))
    return [(name, os.path.join(ROOT, name)) for name in names
            if os.path.exists(os.path.join(ROOT, name))]

SHOWN_ROOT = "/home/me/velk"

# Makes `count` instances of a track in `folder`, as a campaign's recipe
# does: the seed numbers 1..count, one DIMACS file each.
def instances(folder, prefix, variables, count):
    return (f"mkdir -p {folder} && for i in $(seq {count}); do build/bin/velk generate --seed $i \\\n"
            f"      --track num_variables={variables},clause_ratio_permille=4267 --format dimacs "
            f"--output {folder}/{prefix}-$i.cnf; done")

# Timeouts here are far above any solve's time, even on a loaded machine: a
# pair that timed out would change the counts, which are not masked.
#
# (name, commands, masks): the commands run in order by bash in one scratch
# folder shared by all examples, so that a later example reads what an
# earlier one wrote. `timings` masks every decimal figure (the bench's
# speeds and ratios) and `fuel` the module's fuel and memory figures,
# beyond the masks every example gets.
EXAMPLES = [
    ("solve", ["build/bin/velk solve examples/small.json"], ()),
    ("broken", [r"printf 'p cnf 5 3\n1 -2 3 0\nc a comment\n4 5 0\n-7 1 0\n' > broken.cnf",
                "build/bin/velk solve broken.cnf"], ()),
    ("solve-json", ["build/bin/velk solve examples/small.json --json --fuel 1000000"], ()),
    ("generate", [
        "build/bin/velk generate --track num_variables=50,clause_ratio_permille=4267 "
        "--format dimacs --output c.cnf",
        "head -4 c.cnf",
        "build/bin/velk generate --seed 1 --track num_variables=3,clause_ratio_permille=1000",
        "build/bin/velk generate --model uniform --vars 5 --ratio 1.2 --seed 1",
        "build/bin/velk generate --model uniform --vars 100 --ratio 4.26 --seed 7 --planted "
        "--output p100.cnf",
        "build/bin/velk verify p100.cnf p100.cnf.model",
    ], ()),
    ("verify", [
        "build/bin/velk solve examples/small.json --fuel 1000000 --solution sol.txt > /dev/null",
        "cat sol.txt",
        "build/bin/velk verify examples/small.json sol.txt",
        "echo 'v 1 2 3 -4 -5 0' > wrong.txt",
        "build/bin/velk verify examples/small.json wrong.txt",
    ], ()),
    ("batch", [
        instances("campaign", "uf50", 50, 3),
        "ls campaign/",
        "build/bin/velk batch 'campaign/*.cnf' --seeds 0..4 --fuel 100000000000 > results.jsonl",
        "sort results.jsonl | head -1",
    ], ()),
    ("resume", [
        "sort results.jsonl | head -7 > uf50.jsonl   # as a campaign killed after 7 pairs leaves it",
        "build/bin/velk batch 'campaign/*.cnf' --seeds 0..4 --fuel 100000000000 --resume uf50.jsonl",
    ], ()),
    ("summarize", [
        "build/bin/velk batch --track num_variables=100,clause_ratio_permille=4267 \\\n"
        "      --seeds 0..19 --fuel 100000000000 > track.jsonl 2> /dev/null",
        "build/bin/velk summarize results.jsonl track.jsonl",
        "jq -c -s 'group_by(.status) | map({status: .[0].status, pairs: length})' results.jsonl",
    ], ()),
    ("compare", [
        instances("uf50", "uf50", 50, 6),
        instances("uf100", "uf100", 100, 6),
        "build/bin/velk batch 'uf50/*.cnf' 'uf100/*.cnf' --seeds 0..9 --fuel 2000000 "
        "--timeout 60 > small.jsonl 2> /dev/null",
        "build/bin/velk batch 'uf50/*.cnf' 'uf100/*.cnf' --seeds 0..9 --fuel 100000000000 "
        "--timeout 60 > big.jsonl 2> /dev/null",
        "build/bin/velk compare small.jsonl big.jsonl --timeout 60",
    ], ()),
    ("plot", [
        'build/bin/velk plot big.jsonl small.jsonl --label "budget 100000000000" \\\n'
        '      --label "budget 2000000" --output cactus.png',
        "build/bin/velk plot small.jsonl big.jsonl --kind scatter --size 600x600 --output scatter.pdf",
    ], ()),
    ("report", [
        'build/bin/velk report small.jsonl big.jsonl --label "budget 2000000" '
        '--label "budget 100000000000" \\\n      --title "uf50 and uf100, two budgets" --output report.html',
    ], ()),
    ("table", [
        "build/bin/velk summarize small.jsonl big.jsonl --table --timeout 60",
        'build/bin/velk plot small.jsonl big.jsonl --label "budget 2000000" '
        '--label "budget 100000000000" \\\n      --kind rld --output rld.png',
    ], ("timings", "marks")),
    # The campaign of the guide's "a campaign for a paper": the module, a
    # local search of ours and the four complete solvers through their
    # profiles, every one with the same restarts and CPU limit. Flips,
    # tries, seeds and solved counts are exact; times are masked.
    ("paper", [
        "mkdir -p paper && for i in 1 2 3; do build/bin/velk generate --model uniform --vars 60 \\\n"
        "      --ratio 4 --seed $i --output paper/u60-$i.cnf; done",
        "build/bin/velk generate --model uniform --vars 100 --ratio 4.26 --seed 7 --planted "
        "--output paper/p100.cnf",
        "build/bin/velk generate --seed 3 --track num_variables=5,clause_ratio_permille=8000 "
        "--format dimacs \\\n      --output paper/contradiction.cnf",
        "echo 'paper/contradiction.cnf unsat' > expected.txt",
        "build/bin/velk batch 'paper/*.cnf' --seeds 0..4 --tries 100 --cpu-limit 10 "
        "> module.jsonl 2> /dev/null",
        "build/bin/velk batch 'paper/*.cnf' --seeds 0..4 --tries 100 --cpu-limit 10 "
        "--max-flips 10000 \\\n      --solver noisy-walk --solver-binary build/bin/noisy-walk \\\n"
        "      --solver-profiles examples/local_search/profile.json > noisy-walk.jsonl 2> /dev/null",
        "for solver in cadical minisat picosat cryptominisat; do build/bin/velk batch 'paper/*.cnf' \\\n"
        "      --seeds 0..4 --tries 100 --cpu-limit 10 --solver $solver > $solver.jsonl 2> /dev/null; done",
        "cat module.jsonl noisy-walk.jsonl cadical.jsonl minisat.jsonl picosat.jsonl "
        "cryptominisat.jsonl > paper.jsonl",
        "jq -r 'select(.instance == \"paper/u60-2.cnf\" and .seed_number == 3) | [.solver_profile // .solver,\n"
        "      .status, .tries, .flips, .last_try_flips, .solver_seed] | map(. // \"-\") | @tsv' paper.jsonl",
        "jq -s -r 'group_by(.solver_profile // .solver)[] | [.[0].solver_profile // .[0].solver, length,\n"
        "      (map([.instance, .solver_seed // .seed]) | unique | length), (map(select(.flips)) | length)]\n"
        "      | @tsv' paper.jsonl",
        "build/bin/velk summarize paper.jsonl --table --expect expected.txt --solved sat+unsat",
        "build/bin/velk compare paper.jsonl paper.jsonl --a-solver sat_maximize.so --b-solver cadical \\\n"
        "      --expect expected.txt --solved sat+unsat 2> /dev/null | grep '^solved'",
        "build/bin/velk report paper.jsonl --expect expected.txt --solved sat+unsat --output paper.html "
        "2> /dev/null",
        "grep -o 'solved <b>[0-9]*</b> of [0-9]*' paper.html",
        "build/bin/velk plot paper.jsonl --kind rld --expect expected.txt --only sat "
        "--output paper-rld.png",
        "build/bin/velk plot paper.jsonl --kind rld-cpu --expect expected.txt --solved sat+unsat "
        "--output paper-rld-cpu.png",
    ], ("timings", "marks")),
    ("bench", [
        "build/bin/velk bench --track num_variables=1000,clause_ratio_permille=4500 "
        "--seeds 0..1 --rounds 2",
    ], ("timings", "fuel")),
    ("check-module", [
        "build/bin/velk check-module build/bin/sat_maximize.so",
    ], ("fuel",)),
    ("reproduce", [
        "sort results.jsonl > sorted.jsonl",
        "build/bin/velk reproduce sorted.jsonl --sample 4 --sample-seed 1",
        "sed '3s/\"runtime_signature\":[0-9]*/\"runtime_signature\":12345/' sorted.jsonl > edited.jsonl",
        "build/bin/velk reproduce edited.jsonl --jobs 4 | grep -v '^confirmed'",
    ], ("fuel",)),
]

# Pictures an example draws that a document shows: (file in the scratch
# folder, file in the repository). --update copies them.
PICTURES = [("cactus.png", "docs/cactus.png"), ("rld.png", "docs/rld.png"),
            ("paper-rld.png", "docs/paper-rld.png")]
# Pictures of measured times, which differ at every run: --update copies
# them only with --screenshots, so that regenerating the transcripts leaves
# them as they were.
TIMED_PICTURES = [("paper-rld-cpu.png", "docs/paper-rld-cpu.png")]
# Programs an example runs beyond velk's build, and what provides them:
# without one, its transcript would differ for a reason the diff would not
# tell.
NEEDS = {"paper": [(("cadical",), "cadical"), (("minisat",), "minisat"),
                   (("picosat",), "picosat"), (("cryptominisat5", "cryptominisat"), "cryptominisat"),
                   (("jq",), "jq")]}
# Pages an example writes whose screenshot a document shows: (page in the
# scratch folder, picture in the repository, browser window's size).
# --update takes them with headless Chromium.
SCREENSHOTS = [("report.html", "docs/report.png", "1440,900")]


def screenshot(page, picture, size, scratch):
    browser = shutil.which(os.environ.get("VELK_CHROMIUM", "chromium"))
    if not browser:
        print(f"readme_examples.py: no chromium, {picture} left as it was", file=sys.stderr)
        return
    arguments = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--hide-scrollbars", f"--window-size={size}",
                 "--user-data-dir=" + os.path.join(scratch, "browser-profile"),
                 "--screenshot=" + os.path.join(ROOT, picture), "file://" + page]
    if os.geteuid() == 0:
        arguments.insert(1, "--no-sandbox")
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)

# Figures that change per machine, per run or per build, masked in both the
# document and a fresh transcript before they are compared.
MASKS = [
    (re.compile(r"\b\d+\.\d+ s\b"), "<seconds> s"),
    (re.compile(r'("[a-z_]*seconds"\s*:\s*)[-+0-9.eE]+'), r"\1<seconds>"),
    (re.compile(r'("[a-z_]*cpu[a-z_]*"\s*:\s*)[-+0-9.eE]+'), r"\1<seconds>"),
    (re.compile(r"\bcommit [^,)\s]+"), "commit <commit>"),
    (re.compile(r'(module sha256 |"module_sha256"\s*:\s*")[0-9a-f]{64}'), r"\1<sha256>"),
    (re.compile(r'(memory limit\s+|"memory_limit"\s*:\s*)\d+'), r"\1<bytes>"),
    (re.compile(r'("peak_rss_bytes"\s*:\s*)\d+'), r"\1<bytes>"),
    (re.compile(r"(peak (rss|resident)\D*)\d+"), r"\1<bytes>"),
    (re.compile(r"\b\d+(\.\d+)? [KMGT]iB\b"), "<bytes>"),
    (re.compile(r"\b\d+ jobs\b"), "<n> jobs"),
    (re.compile(r"\bmodule [0-9a-f]{12}\b"), "module <sha256>"),
    # compare's lines of time: ratios, sign tests and penalised averages.
    (re.compile(r"^((wall|cpu) ratio B/A|sign test, (wall|cpu)|(PAR-2|penalised), (wall|cpu)) .*"),
     r"\1 <timing>"),
]
TIMING_MASK = (re.compile(r"\b\d+\.\d+(e[-+]\d+)?\b"), "<figure>")
# `fuel` masks what any change of the module's code moves: the range of
# fuel check-module's calls charged, and the bench's fuel and memory
# figures (every whole number of five digits or more).
FUEL_MASKS = [(re.compile(r"charged fuel, from \d+ to \d+"), "charged fuel, from <fuel> to <fuel>"),
              (re.compile(r"(?<![.\d])\d{5,}(?![.\d])"), "<figure>")]


def mask(text, masks):
    lines = []
    for line in text.split("\n"):
        for pattern, replacement in MASKS:
            line = pattern.sub(replacement, line)
        if "timings" in masks:
            line = TIMING_MASK[0].sub(TIMING_MASK[1], line)
        # Which of two close times is the best of its set may change; the
        # marks of whole figures (solved counts, flips) may not.
        if "marks" in masks:
            line = re.sub(r"(\d\.\d+|<figure>)\*", r"\1", line)
        if "fuel" in masks:
            for pattern, replacement in FUEL_MASKS:
                line = pattern.sub(replacement, line)
        # Masked figures change a column's width.
        lines.append(re.sub(r"  +", " ", line).rstrip())
    return "\n".join(lines)


def shown_paths(text, build):
    """The build's and the repository's paths as the documents show them."""
    text = text.replace(os.path.realpath(build), SHOWN_ROOT + "/build")
    text = text.replace(os.path.realpath(ROOT), SHOWN_ROOT)
    # The transcripts are made before the document they go into is committed.
    return re.sub(r"(commit [0-9a-f]+)-dirty\b", r"\1", text)


def run_examples(build, scratch):
    """The transcript of each example, by name: every command after `$ `,
    then what it printed on standard output and standard error."""
    os.symlink(os.path.realpath(build), os.path.join(scratch, "build"))
    os.symlink(os.path.join(ROOT, "examples"), os.path.join(scratch, "examples"))
    environment = dict(os.environ, LC_ALL="C")
    environment.pop("VELK_MODULE", None)
    for name, needs in NEEDS.items():
        missing = [package for programs, package in needs
                   if not any(shutil.which(program) for program in programs)]
        if missing:
            sys.exit(f"readme_examples.py: the example {name} runs programs this machine lacks; "
                     f"install the Debian packages {' '.join(missing)} (scripts/packages.sh's "
                     "test packages).")
    transcripts = {}
    for name, commands, _ in EXAMPLES:
        text = ""
        for command in commands:
            text += "".join(("$ " if i == 0 else "") + part + "\n"
                            for i, part in enumerate(command.split("\n")))
            done = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            text += done.stdout.decode("utf-8", "backslashreplace")
        transcripts[name] = shown_paths(text, build)
    return transcripts


MARKER = re.compile(r"^<!-- example: ([a-z0-9-]+) -->$")


def readme_blocks(lines):
    """(name, first line, end line) of each marked block: the indented
    lines after the marker (and a blank line)."""
    blocks = []
    for index, line in enumerate(lines):
        found = MARKER.match(line)
        if not found:
            continue
        start = index + 1
        while start < len(lines) and lines[start] == "":
            start += 1
        end = start
        while end < len(lines) and (lines[end].startswith("    ") or
                                    (lines[end] == "" and end + 1 < len(lines) and
                                     lines[end + 1].startswith("    "))):
            end += 1
        blocks.append((found.group(1), start, end))
    return blocks


def unmarked_prompts(lines, blocks):
    """Lines of a document that show a prompt outside every marked block."""
    inside = set()
    for _, start, end in blocks:
        inside.update(range(start, end))
    return [i + 1 for i, line in enumerate(lines)
            if line.startswith("    $ ") and i not in inside]


def block_text(transcript):
    return "\n".join(("    " + line) if line else "" for line in transcript.rstrip("\n").split("\n"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--update", action="store_true")
    mode.add_argument("--check", action="store_true")
    parser.add_argument("--screenshots", action="store_true",
                        help="with --update, retake the screenshots and the pictures of "
                        "measured times too")
    parser.add_argument("--build", default=os.environ.get("VELK_BUILD_DIR",
                                                          os.path.join(ROOT, "build")))
    arguments = parser.parse_args()
    if not os.access(os.path.join(arguments.build, "bin", "velk"), os.X_OK):
        sys.exit(f"readme_examples.py: no velk in {arguments.build}/bin; build it first.")

    texts = {}
    for document, path in documents():
        with open(path, encoding="utf-8") as text:
            texts[document] = text.read().split("\n")
    blocks = {document: readme_blocks(lines) for document, lines in texts.items()}
    names = [name for found in blocks.values() for name, _, _ in found]
    known = [name for name, _, _ in EXAMPLES]
    problems = [f"{document} line {n} shows a command outside every example block"
                for document, lines in texts.items()
                for n in unmarked_prompts(lines, blocks[document])]
    problems += [f"no document has a block for the example {name}" for name in known
                 if name not in names]
    problems += [f"{document} marks a block {name} that no example produces"
                 for document, found in blocks.items() for name, _, _ in found
                 if name not in known]
    if problems:
        sys.exit("\n".join("readme_examples.py: " + p for p in problems))

    masks = {name: masks for name, _, masks in EXAMPLES}
    with tempfile.TemporaryDirectory(prefix="velk-readme-") as scratch:
        transcripts = run_examples(arguments.build, scratch)
        if arguments.update:
            # A block that already agrees, masked, is left as it is, so that
            # two regenerations differ only where velk's output did.
            for document, path in documents():
                lines = texts[document]
                for name, start, end in reversed(blocks[document]):
                    shown = "\n".join(line[4:] for line in lines[start:end])
                    if mask(shown, masks[name]) != mask(transcripts[name].rstrip("\n"),
                                                        masks[name]):
                        lines[start:end] = block_text(transcripts[name]).split("\n")
                with open(path, "w", encoding="utf-8") as text:
                    text.write("\n".join(lines))
            for made, kept in PICTURES + (TIMED_PICTURES if arguments.screenshots else []):
                shutil.copyfile(os.path.join(scratch, made), os.path.join(ROOT, kept))
            for page, picture, size in SCREENSHOTS if arguments.screenshots else []:
                screenshot(os.path.join(scratch, page), picture, size, scratch)
            return 0

    differ = False
    for document, found in blocks.items():
        lines = texts[document]
        for name, start, end in found:
            shown = "\n".join(line[4:] for line in lines[start:end])
            expected = mask(shown, masks[name])
            actual = mask(transcripts[name].rstrip("\n"), masks[name])
            if expected != actual:
                differ = True
                sys.stdout.writelines(difflib.unified_diff(
                    (expected + "\n").splitlines(True), (actual + "\n").splitlines(True),
                    f"{document} example {name} (masked)", f"today's transcript (masked)"))
    if differ:
        print("readme_examples.py: the documents' examples are out of date; "
              "regenerate them with scripts/readme_examples.py --update.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
