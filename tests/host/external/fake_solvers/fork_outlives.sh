#!/bin/sh
# Leaves a process behind that holds its standard output, records its
# process id beside the instance, then answers and exits.
sleep 1000 &
echo $! > "$1.pid"
echo "s UNKNOWN"
exit 0
