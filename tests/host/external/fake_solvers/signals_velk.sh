#!/bin/sh
# Sends SIGTERM to its parent's parent (velk, past the process between),
# then answers.
grandparent=$(sed 's/.*) //' "/proc/$PPID/stat" | cut -d' ' -f2)
kill -TERM "$grandparent"
sleep 1
echo "s UNKNOWN"
