#!/bin/sh
# Removes itself (as a clean rebuild does), then answers: the runs after
# this one find no program.
rm -f "$0"
echo "s UNKNOWN"
