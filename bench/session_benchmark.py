#!/usr/bin/env python3
"""Times whole console sessions and sets each beside its floor.

The floor is the cost of just moving the session's bytes on this machine, measured in the same
run: reading its input (`cat input > /dev/null`) plus writing what the program printed to a
file on the same disk (`cat output > copy`). The program's own output goes to a file there too.
On shared machines ratios to the floor say more than times.

Sessions:
  library N      add N songs to one playlist (artists spread like a Zipf law), sort by artist,
                 sort by title, create a playlist and copy into it twice, find 1,000 titles,
                 remove 1,000, print the playlist, export everything, exit; also reports the
                 peak memory per song held
  playlists P    create P playlists, add 10 songs to each (option 8), copy between random
                 playlists P times, find 1,000 titles, exit
  create P       create P playlists, then find one title, exit
  collide N      add N songs whose 16-byte titles all share one value of the C++ library's
                 unkeyed std::hash (MurmurHash2-64 with its fixed seed, whose steps can be
                 undone), then find each and exit
  titles N       the same with ordinary 16-byte titles: collide's yardstick
  adds N         not timed: the instructions one add command costs, counted by callgrind
                 (valgrind), over N adds into a second playlist with the output thrown away,
                 less a session that only exits

    [REPEATS=3] bench/session_benchmark.py PROGRAM [SESSION ...]
        SESSION is library:N, playlists:P, create:P, collide:N, titles:N or adds:N
        (default: library:10000 library:100000 library:1000000 playlists:10000
                  create:10000 create:100000 adds:10000); each timed one runs REPEATS times,
        and the medians of its times, of its floor's and of its CPU time (user and system)
        are reported
"""

import bisect
import os
import random
import resource
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def zipf_artists(count, distinct, rng):
    cumulative, total = [], 0.0
    for rank in range(1, distinct + 1):
        total += 1.0 / rank
        cumulative.append(total)
    return [bisect.bisect_left(cumulative, rng.random() * total) for _ in range(count)]


def write_starter(folder):
    with open(os.path.join(folder, "Metal.txt"), "w") as starter:
        for i in range(10):
            starter.write(f"Starter song {i}\nStarter band\n{200 + i}\n")


def library_session(n, rng):
    """The lines of the library session, the songs held at its peak and their text bytes."""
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
    # Songs held at the peak: the playlist and its copy.
    return lines, 2 * n, 2 * text_bytes


def playlists_session(count, rng):
    lines = []
    for p in range(count):
        lines += ["7", f"Playlist {p:06d}"]
    for p in range(count):
        for s in range(10):
            lines += ["8", str(p + 1), f"Song {p:06d}-{s}", f"Artist {s}", f"0 3 {s}"]
    for _ in range(count):
        source, destination = rng.randrange(count + 1), rng.randrange(count + 1)
        lines += ["6", str(source), str(destination)]
    for _ in range(1000):
        lines += ["4", f"Song {rng.randrange(count):06d}-{rng.randrange(10)}"]
    return lines


def create_session(count):
    lines = []
    for p in range(count):
        lines += ["7", f"Playlist {p:06d}"]
    return lines + ["4", "Nothing by this title"]


MASK = (1 << 64) - 1
MUL = (0xC6A4A793 << 32) + 0x5BD1E995
MUL_INVERSE = pow(MUL, -1, 1 << 64)
SEED = 0xC70F6907


def shift_mix(value):
    return value ^ (value >> 47)  # its own inverse


def mixed_word(word):
    return shift_mix(word * MUL & MASK) * MUL & MASK


def unmixed_word(data):
    return shift_mix(data * MUL_INVERSE & MASK) * MUL_INVERSE & MASK


def colliding_titles(count, rng):
    """16-byte titles with one and the same std::hash: any first eight bytes, and last eight
    worked back from the state the hash must reach before its final mix."""
    titles, target = [], rng.getrandbits(64)
    index = 0
    while len(titles) < count:
        first = f"T{index:07d}".encode()
        index += 1
        state = (SEED ^ (16 * MUL & MASK)) & MASK
        state = (state ^ mixed_word(int.from_bytes(first, "little"))) * MUL & MASK
        last = unmixed_word((target * MUL_INVERSE & MASK) ^ state).to_bytes(8, "little")
        if b"\n" in last or b"\r" in last:
            continue  # a title is one line
        titles.append(first + last)
    return titles


def titles_session(count, rng, colliding):
    if colliding:
        titles = colliding_titles(count, rng)
    else:
        titles = [f"T{i:07d}".encode() + f"{rng.getrandbits(32):08x}".encode()
                  for i in range(count)]
    lines = []
    for title in titles:
        lines += [b"8", b"0", title, b"Artist", b"0 3 0"]
    for title in titles:
        lines += [b"4", title]
    return lines


def adds_session(count):
    lines = ["7", "Second"]
    for i in range(count):
        lines += ["8", "1", f"Title {i:05d} of a song", f"Artist {i % 100}", f"0 3 {i % 60}"]
    return lines


def instructions(program, stdin_path, cwd):
    """Instructions the program executes on this input, counted by callgrind."""
    with open(stdin_path, "rb") as stdin:
        result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                 program], cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"refs:\s+([\d,]+)", result.stderr).group(1).replace(",", ""))


def count_adds(program, count):
    if shutil.which("valgrind") is None:
        print(f"adds:{count:<11} skipped: valgrind is not installed", flush=True)
        return
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as folder:
        write_starter(folder)
        adds, exit_only = os.path.join(folder, "adds.in"), os.path.join(folder, "exit.in")
        with open(adds, "w") as out:
            out.write("\n".join(adds_session(count) + ["0"]) + "\n")
        with open(exit_only, "w") as out:
            out.write("0\n")
        spent = instructions(program, adds, folder) - instructions(program, exit_only, folder)
        print(f"adds:{count:<11} {spent / count:8.0f} instructions per add command (callgrind)",
              flush=True)


def timed_run(command, stdin_path, stdout_path, cwd, cpu=None):
    """Wall time in seconds. The child is timed by itself: no wrapper runs inside the measured
    span, for the program or for its floor. Where `cpu` is a list, the child's user and system
    time is appended to it: steadier than the wall time where the disk's speed swings."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, cwd=cwd, stdin=stdin, stdout=stdout, check=True)
        seconds = time.perf_counter() - start
        if cpu is not None:
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu.append(after.ru_utime - used.ru_utime + after.ru_stime - used.ru_stime)
        return seconds


def peak_memory(command, stdin_path, stdout_path, cwd):
    """Peak resident memory in bytes, from a run of its own under /usr/bin/time."""
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, stdin=stdin,
                                stdout=stdout, stderr=subprocess.PIPE, text=True, check=True)
    peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    return peak_kib * 1024


def floor(folder, session, output):
    """Reading the input and writing the output once, on the same disk."""
    read = timed_run(["cat"], session, os.devnull, folder)
    copy = os.path.join(folder, "floor-copy.out")
    written = timed_run(["cat"], output, copy, folder)
    os.remove(copy)
    return read + written


def run(program, kind, size, repeats):
    rng = random.Random(size)
    with tempfile.TemporaryDirectory(dir=os.getcwd()) as folder:
        write_starter(folder)
        held = text_bytes = None
        if kind == "library":
            lines, held, text_bytes = library_session(size, rng)
        elif kind == "playlists":
            lines = playlists_session(size, rng)
        elif kind in ("collide", "titles"):
            lines = titles_session(size, rng, kind == "collide")
        else:
            lines = create_session(size)
        session = os.path.join(folder, "session.in")
        output = os.path.join(folder, "session.out")
        lines = [line if isinstance(line, bytes) else line.encode() for line in lines]
        with open(session, "wb") as out:
            out.write(b"\n".join(lines + [b"0"]) + b"\n")
        empty = os.path.join(folder, "empty.in")
        with open(empty, "w") as out:
            out.write("0\n")
        baseline = peak_memory([program], empty, os.devnull, folder)
        # The median of a few runs each, the program's and the floor's taken in turn.
        runs, floors, cpus = [], [], []
        for _ in range(repeats):
            runs.append(timed_run([program], session, output, folder, cpus))
            floors.append(floor(folder, session, output))
        seconds, bottom = statistics.median(runs), statistics.median(floors)
        peak = peak_memory([program], session, output, folder)
        report = (f"{kind}:{size:<8} {seconds:8.3f} s  floor {bottom:6.3f} s  "
                  f"{seconds / bottom:6.1f}x floor  cpu {statistics.median(cpus):6.3f} s  "
                  f"peak {peak / 2**20:7.1f} MiB  "
                  f"output {os.path.getsize(output) / 2**20:.0f} MiB")
        if held:
            per_song = (peak - baseline - text_bytes) / held
            report += (f"  {per_song:4.0f} bytes per song held beyond its text and the "
                       f"program's own {baseline / 2**20:.1f} MiB")
        print(report, flush=True)
        return seconds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    repeats = int(os.environ.get("REPEATS", "3"))
    sessions = sys.argv[2:] or ["library:10000", "library:100000", "library:1000000",
                                "playlists:10000", "create:10000", "create:100000", "adds:10000"]
    times = {}
    for session in sessions:
        kind, size = session.split(":")
        if kind == "adds":
            count_adds(program, int(size))
            continue
        times[(kind, int(size))] = run(program, kind, int(size), repeats)
    for (kind, size), seconds in times.items():
        larger = (kind, size * 10)
        if larger in times:
            print(f"{kind} at {size * 10} over {kind} at {size}: {times[larger] / seconds:.1f}")


if __name__ == "__main__":
    main()
