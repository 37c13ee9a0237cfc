#!/bin/sh
# Never ends: only a time limit stops it.
exec sleep 1000
