#!/usr/bin/env python3
"""Times option 9, the export, at library scale.

It writes a session that adds N songs to the starter playlist and then either exports or
exits, runs both in the same scratch folder, and takes the export's cost as the difference of
their wall times (median of the repeats). The export replaces a file that is already there, so
the cost includes writing the new file whole, syncing it to disk and putting it in place.

    bench/export_benchmark.py PROGRAM [N] [REPEATS]      (default N 1000000, REPEATS 5)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def write_sessions(folder, n):
    lines = []
    for i in range(n):
        lines += ["8", "0", f"Track {i:07d} of the library", f"Artist {i % 997}", f"0 3 {i % 60}"]
    with open(os.path.join(folder, "add.in"), "w") as session:
        session.write("\n".join(lines + ["0"]) + "\n")
    with open(os.path.join(folder, "add-export.in"), "w") as session:
        session.write("\n".join(lines + ["9", "export.txt", "0"]) + "\n")


def wall(program, folder, session):
    with open(os.path.join(folder, session)) as stdin:
        start = time.perf_counter()
        subprocess.run([program], cwd=folder, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as folder:
        write_sessions(folder, n)
        wall(program, folder, "add-export.in")  # leaves export.txt, to be replaced from now on
        adds, exports = [], []
        for _ in range(repeats):
            adds.append(wall(program, folder, "add.in"))
            exports.append(wall(program, folder, "add-export.in"))
        size = os.path.getsize(os.path.join(folder, "export.txt"))
    add, with_export = statistics.median(adds), statistics.median(exports)
    print(f"{n} songs, export of {size / 2**20:.1f} MiB: session without export {add:.3f} s, "
          f"with export {with_export:.3f} s, export {with_export - add:.3f} s "
          f"({(with_export - add) / size * 2**30:.2f} s per GiB)")


if __name__ == "__main__":
    main()
