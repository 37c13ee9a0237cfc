#!/bin/sh
# Leaves a process in a session of its own, spinning, its process id beside
# the instance, and waits.
setsid sh -c 'while :; do :; done' &
echo $! > "$1.pid"
sleep 100
