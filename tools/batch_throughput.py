"""quarrix-eval --batch throughput and parallel efficiency: for DLL_ROUT at
N = 3 with M = 0, 8 and 20 and for DLL_ROUT12 at N = 1 and 10, the time
of one thread, and the efficiency (speed-up / threads) on 4 threads and on
every usable processor, each run pinned with taskset to that many
processors (the best of three runs, the input written to a temporary file
first, output to /dev/null).  The times include the check pass and the
program's start, as a user's run does.

    python3 tools/batch_throughput.py QUARRIX_EVAL [SCALE]

SCALE (default 1) multiplies every sheet's rows (M = 0: 400,000 rows;
M = 8: 100,000; M = 20: 100,000; DLL_ROUT12 N = 1: 2,000,000; N = 10:
400,000).
"""
import os
import subprocess
import sys
import tempfile
import time

CASES = [  # name, DLL_ROUT12?, M or N, rows
    ("DLL_ROUT M = 0", False, 0, 400_000),
    ("DLL_ROUT M = 8", False, 8, 100_000),
    ("DLL_ROUT M = 20", False, 20, 100_000),
    ("DLL_ROUT12 N = 1", True, 1, 2_000_000),
    ("DLL_ROUT12 N = 10", True, 10, 400_000),
]


def write_sheet(f, rows, rout12, n):
    if rout12:
        f.write("X," + ",".join(f"A{i},B{i},C{i}" for i in range(1, n + 1)) + "\n")
        for i in range(rows):
            f.write(f"{0.5 + (i % 13) * 0.1}," +
                    ",".join(f"{1.0 + ((i + k) % 97) * 0.03},1,{1 + k * 0.1}" for k in range(n)) + "\n")
    else:
        f.write("X,W,A1,B1,C1,A2,B2,C2,A3,B3,C3\n")
        for i in range(rows):
            f.write(f"{0.5 + (i % 13) * 0.1},1.5,{1.0 + (i % 97) * 0.03},1,1,25,1,1,0.5,0.8,2\n")


def seconds(program, path, extra, processors):
    cpus = ",".join(str(p) for p in processors)
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", cpus, program, "--batch", "--quiet", "--threads", str(len(processors)),
                        *extra, path], check=True, stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def main(program, scale="1"):
    usable = sorted(os.sched_getaffinity(0))
    counts = sorted({1, min(4, len(usable)), len(usable)})
    print("| case | rows | 1 thread | " + " | ".join(f"{t} threads: efficiency" for t in counts[1:]) + " |")
    print("|---|---|---|" + "---|" * (len(counts) - 1))
    for name, rout12, order, rows in CASES:
        rows = int(rows * float(scale))
        extra = ["--routine", "rout12"] if rout12 else ["--m", str(order), "--k1", "1", "--k2", "3"]
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
            write_sheet(f, rows, rout12, order if rout12 else 3)
        try:
            one = seconds(program, f.name, extra, usable[:1])
            cells = []
            for t in counts[1:]:
                many = seconds(program, f.name, extra, usable[:t])
                cells.append(f"{one / many / t:.2f} ({many:.3f} s)")
            print(f"| {name} | {rows:,} | {one:.3f} s | " + " | ".join(cells) + " |", flush=True)
        finally:
            os.unlink(f.name)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
