#!/bin/sh
# Leaves a process behind, records its process id beside the instance,
# and never ends: only velk ending the run stops them.
sleep 1000 &
echo $! > "$1.pid"
exec sleep 1000
