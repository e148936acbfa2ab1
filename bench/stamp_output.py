# Reads a terminal's output from standard input and appends one line per chunk to the file
# named by its argument: "MICROSECONDS BYTES", the time the chunk arrived and its size.
import os, sys, time
out = open(sys.argv[1], "a", buffering=1)
while True:
    data = os.read(0, 65536)
    if not data:
        break
    out.write("%d %d\n" % (time.time_ns() // 1000, len(data)))
