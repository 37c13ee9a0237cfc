#!/bin/sh
# Takes an argument that starts with '-' for an option, as most programs
# do; given a readable file, answers with a model of the fixture instance.
case "$1" in
-*) echo "unknown option $1" >&2; exit 1 ;;
esac
test -r "$1" || exit 1
echo "s SATISFIABLE"
echo "v 1 -2 3 0"
exit 10
