#!/bin/sh
# Writes into its own file (the same file, as cp over it does), then
# answers: the runs after this one would be of another program.
echo "# rebuilt" >>"$0"
echo "s UNKNOWN"
