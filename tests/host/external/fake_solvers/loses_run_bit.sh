#!/bin/sh
# Takes its own run bit away (as a rebuild in progress leaves a program),
# then answers: the runs after this one cannot start it.
chmod a-x "$0"
echo "s UNKNOWN"
