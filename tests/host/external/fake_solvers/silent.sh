#!/bin/sh
# Prints nothing and exits 0.
exit 0
