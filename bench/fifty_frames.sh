#!/usr/bin/env bash
# Writes the telemetry file the benchmarks decode on standard output: the
# help window's three sample lines, over and over, 50 frames with CR LF (the
# same as bench/fifty_frames.h).
lines=("HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF"
       "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F"
       "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F")
for i in $(seq 0 49); do printf '%s\r\n' "${lines[$((i % 3))]}"; done
