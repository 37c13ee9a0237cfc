#!/bin/sh
# Claims satisfiability with a model of the fixture instance (1 -2 0, 2 3 0).
echo "c a fake solver for the tests"
echo "s SATISFIABLE"
echo "v 1 -2"
echo "v 3 0"
exit 10
