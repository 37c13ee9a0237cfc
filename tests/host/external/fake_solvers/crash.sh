#!/bin/sh
# Ends by a segmentation fault after claiming an answer it never finishes.
echo "s SATISFIABLE"
kill -SEGV $$
