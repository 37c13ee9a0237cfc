#!/usr/bin/env python3
# Takes memory without end, a MiB at a time, touching every page: from the
# C library's malloc (malloc), from mmap itself (mmap), or in three forked
# children at once, each a little slower than a search would (fork). Past
# what it is given it fails as a program does (MemoryError, exit 1), or its
# children keep asking.
import mmap
import os
import sys
import time

MIB = 1 << 20


def malloc_without_end():
    held = []
    while True:
        held.append(bytearray(b"\1") * MIB)


def mmap_without_end():
    held = []
    while True:
        block = mmap.mmap(-1, MIB, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
        block.write(b"\1" * MIB)
        held.append(block)


def fork_without_end():
    for _ in range(3):
        if os.fork() == 0:
            held = []
            while True:
                try:
                    held.append(bytearray(b"\1") * MIB)
                except MemoryError:
                    pass
                time.sleep(0.005)
    while True:
        os.wait()


{"malloc": malloc_without_end, "mmap": mmap_without_end, "fork": fork_without_end}[sys.argv[1]]()
