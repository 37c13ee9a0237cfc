#!/bin/sh
# A wrapper that starts the search in a child of its own and waits for it:
# the search spins until it is killed.
sh -c 'while :; do :; done' &
wait
