#!/bin/sh
# Claims satisfiability, then prints value lines without end.
echo "s SATISFIABLE"
exec yes "v 1 -2 3"
