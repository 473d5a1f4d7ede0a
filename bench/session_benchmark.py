#!/usr/bin/env python3
"""Times whole console sessions at library scale.

For each N it writes a starter file and a session for standard input, runs the program on
them in a scratch folder under /usr/bin/time -v, and prints the wall time and the peak memory.
The session: add N songs to one playlist (artists spread like a Zipf law), sort by artist, sort
by title, create a playlist and copy into it twice, find 1,000 titles, remove 1,000, print the
playlist, export everything, exit.

    bench/session_benchmark.py PROGRAM [N ...]      (default N: 10000 100000 1000000)
"""

import bisect
import os
import random
import re
import subprocess
import sys
import tempfile


def zipf_artists(count, distinct, rng):
    cumulative, total = [], 0.0
    for rank in range(1, distinct + 1):
        total += 1.0 / rank
        cumulative.append(total)
    return [bisect.bisect_left(cumulative, rng.random() * total) for _ in range(count)]


def write_session(folder, n, rng):
    with open(os.path.join(folder, "Metal.txt"), "w") as starter:
        for i in range(10):
            starter.write(f"Starter song {i}\nStarter band\n{200 + i}\n")
    titles = [f"Track {i:07d} of the library" for i in range(n)]
    rng.shuffle(titles)
    artists = zipf_artists(n, max(1, n // 10), rng)
    text_bytes = 0
    lines = []
    for title, artist in zip(titles, artists):
        name = f"Artist {artist}"
        text_bytes += len(title) + len(name)
        lines += ["8", "0", title, name, f"0 {rng.randint(2, 7)} {rng.randint(0, 59)}"]
    lines += ["3", "0", "2", "0", "7", "Copy", "6", "0", "1", "6", "0", "1"]
    probes = rng.sample(titles, min(1000, n))
    for title in probes:
        lines += ["4", title]
    for title in probes:
        lines += ["5", "0", title]
    lines += ["1", "0", "9", "export.txt", "0"]
    with open(os.path.join(folder, "session.in"), "w") as session:
        session.write("\n".join(lines) + "\n")
    # Songs held at the peak: the playlist and its copy.
    return 2 * n, 2 * text_bytes


def timed(program, folder, session):
    """Runs the program on one session; gives its wall time in seconds and peak memory in bytes."""
    with open(os.path.join(folder, session)) as stdin:
        result = subprocess.run(
            ["/usr/bin/time", "-v", program], cwd=folder, stdin=stdin,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    report = result.stderr
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", report)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
    return seconds, peak_kib * 1024


def run(program, n):
    rng = random.Random(n)
    with tempfile.TemporaryDirectory() as folder:
        held, text_bytes = write_session(folder, n, rng)
        with open(os.path.join(folder, "empty.in"), "w") as empty:
            empty.write("0\n")
        _, baseline = timed(program, folder, "empty.in")  # the program with its starter only
        seconds, peak = timed(program, folder, "session.in")
        export_size = os.path.getsize(os.path.join(folder, "export.txt"))
    per_song = (peak - baseline - text_bytes) / held
    print(f"{n:>9} songs  {seconds:7.2f} s  peak {peak / 2**20:8.1f} MiB  "
          f"{per_song:6.0f} bytes per song held beyond its text and the program's own "
          f"{baseline / 2**20:.1f} MiB  (export {export_size} bytes)")
    return seconds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    sizes = [int(arg) for arg in sys.argv[2:]] or [10000, 100000, 1000000]
    times = [run(program, n) for n in sizes]
    for (small, t_small), (large, t_large) in zip(zip(sizes, times), zip(sizes[1:], times[1:])):
        print(f"time at {large} over time at {small}: {t_large / t_small:.1f}")


if __name__ == "__main__":
    main()
