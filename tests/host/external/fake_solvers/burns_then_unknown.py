#!/usr/bin/env python3
# Spends a quarter of a second of CPU time, then gives up.
import time

while time.process_time() < 0.25:
    pass
print("c gave up")
print("s UNKNOWN")
