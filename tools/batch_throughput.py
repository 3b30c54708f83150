"""quarrix-eval --batch throughput: evaluations per second at N = 3 for
M = 0, 8 and 20 on one thread and on every usable processor (the best of
three runs each, the input written to a temporary file first, output to
/dev/null).

    python3 tools/batch_throughput.py QUARRIX_EVAL [ROWS]
"""
import os
import subprocess
import sys
import tempfile
import time


def sweep(rows):
    lines = ["X,W,A1,B1,C1,A2,B2,C2,A3,B3,C3"]
    for i in range(rows):
        a = 1.0 + (i % 97) * 0.03
        lines.append(f"{0.5 + (i % 13) * 0.1},1.5,{a},1,1,25,1,1,0.5,0.8,2")
    return "\n".join(lines) + "\n"


def rate(program, path, m, threads, rows):
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run([program, "--batch", "--quiet", "--m", str(m), "--k1", "1", "--k2", "3", "--threads",
                        str(threads), path], check=True, stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return rows / best


def main(program, rows="20000"):
    rows = int(rows)
    processors = len(os.sched_getaffinity(0))
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        f.write(sweep(rows))
    try:
        print(f"{rows} rows, N = 3; evaluations per second")
        print(f"| M | 1 thread | {processors} threads |")
        print("|---|---|---|")
        for m in (0, 8, 20):
            print(f"| {m} | {rate(program, f.name, m, 1, rows):,.0f} | {rate(program, f.name, m, processors, rows):,.0f} |")
    finally:
        os.unlink(f.name)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
