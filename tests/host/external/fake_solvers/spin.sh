#!/bin/sh
# Spins until it is killed.
while :; do :; done
