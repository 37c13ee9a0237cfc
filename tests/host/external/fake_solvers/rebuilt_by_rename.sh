#!/bin/sh
# Puts another build in its own place by a rename (a new file), as a
# rebuild does, then answers: the runs after this one would be of another
# program.
cp "$0" "$0.new" && echo "# rebuilt" >>"$0.new" && mv "$0.new" "$0"
echo "s UNKNOWN"
