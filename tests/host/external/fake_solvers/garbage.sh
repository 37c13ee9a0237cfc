#!/bin/sh
# Prints lines of no known kind, bytes that are no text among them.
printf "hello\n\001\002\377 v\nSATISFIABLE\n"
exit 0
