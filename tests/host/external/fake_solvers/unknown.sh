#!/bin/sh
echo "c gave up"
echo "s UNKNOWN"
exit 0
