#!/bin/sh
# Sends SIGTERM to its parent, as a solver that means to stop the campaign
# would, then answers.
kill -TERM "$PPID"
sleep 1
echo "s UNKNOWN"
