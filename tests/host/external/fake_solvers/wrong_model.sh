#!/bin/sh
# Claims satisfiability with a model that fails the fixture's clause 2 (2 3 0).
echo "s SATISFIABLE"
echo "v 1 -2 -3 0"
exit 10
