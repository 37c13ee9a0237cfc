#!/bin/sh
# Answers as the solver $FAKE_STYLE prints, with a model of the fixture
# instance (1 -2 0, 2 3 0) when the seed it was handed is $FAKE_SEED (else
# it gives up as that solver does), and flips that tell the seed: 1000
# times it, plus 7.
seed=""
case "$FAKE_STYLE" in
yalsat) seed="$3" ;;                      # -v FILE SEED [FLIPS]
probsat) for a; do seed="$a"; done ;;      # ... FILE SEED
walksat) seed="$2"; grep -q '^p cnf' || exit 3 ;;  # -seed S ..., the file on stdin
minisat) seed="${3#-rnd-seed=}" ;;        # -verb=0 -rnd-init -rnd-seed=S FILE /dev/stdout
cadical) seed="${2#--seed=}" ;;           # -q --seed=S FILE
picosat) seed="$2" ;;                     # -s S FILE
cryptominisat) seed="$4" ;;               # --verb 0 --random S FILE
esac
found=no
[ "$seed" = "$FAKE_SEED" ] && found=yes
flips=$((seed * 1000 + 7))
case "$FAKE_STYLE/$found" in
yalsat/yes) echo "s SATISFIABLE"; echo "v 1 -2 3 0"; echo "c $flips flips, 1.00 thousand flips per second"; exit 10 ;;
yalsat/no) echo "s CURRENT BEST"; echo "v 1 2 -3 0"; echo "c $flips flips, 1.00 thousand flips per second"; exit 0 ;;
probsat/yes) echo "c numFlips                      : $flips"; echo "s SATISFIABLE"; echo "v 1 -2 3 0"; exit 10 ;;
probsat/no) echo "c numFlips                      : $flips"; exit 0 ;;
walksat/yes) echo "total flips = $flips"; echo "ASSIGNMENT FOUND"; echo "v 1"; echo "v -2"; echo "v 3"; exit 0 ;;
walksat/no) echo "total flips = $flips"; echo "ASSIGNMENT NOT FOUND"; exit 0 ;;
minisat/yes) echo "SAT"; echo "1 -2 3 0"; echo "WARNING: for repeatability"; echo "SATISFIABLE"; exit 10 ;;
*/yes) echo "s SATISFIABLE"; echo "v 1 -2 3 0"; exit 10 ;;
minisat/no) echo "INDETERMINATE"; exit 0 ;;
*/no) echo "s UNKNOWN"; exit 0 ;;
esac
exit 2
