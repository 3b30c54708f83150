"""quarrix.dll_rout12_many beside the NumPy/SciPy formula a user writes for
the same product, in one run: 10^5 component sets of N = 1, 3, 10 (the Z
of a set in one range of the Bessel evaluation, or spread), given
as a (count, N, 3) array and as a list of sets, on one thread and on every
processor this process may use; the minimum of interleaved repetitions.
Then the memory the array form takes above its inputs at 400,000 sets
(NumPy's and Python's allocations, traced in a fresh process; the
native loop allocates nothing).  Not a test: these machines are
shared, and only a side-by-side run says anything.

    PYTHONPATH=python QUARRIX_LIBRARY_DIR=build/linux/lib python3 benchmarks/python_batch_benchmark.py

SciPy is only for the comparison (Debian's python3-scipy)."""
import os
import subprocess
import sys
import time

import numpy
from scipy.special import i1e

import quarrix

COUNT = 100_000
REPETITIONS = 5
SQRT_2PI = numpy.sqrt(2.0 * numpy.pi)


def numpy_formula(sets, x):
    """The product of 2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X) over each
    set's components, Z = 4 sqrt(A) sqrt(C) / (B^2 X), in four lines."""
    a, b, c = sets[..., 0], sets[..., 1], sets[..., 2]
    s0 = b * b * x[:, None]
    z = 4.0 * numpy.sqrt(a) * numpy.sqrt(c) / s0
    return numpy.prod(2.0 * numpy.sqrt(c) * SQRT_2PI * i1e(z) / numpy.sqrt(s0), axis=-1)


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def inputs(kind, n, rng):
    """COUNT sets of N components and their X: with every Z of a set in one
    range of the Bessel evaluation (3.75..10: the library's lanes take a
    whole block), or spread over all of them (A up to 30: below 3.75, the
    middle and the expansion above 10 mixed within a set)."""
    if kind == "one range":
        a = rng.uniform(1.0, 2.0, (COUNT, n))
        return numpy.stack([a, numpy.ones_like(a), a], axis=-1), rng.uniform(0.8, 1.0, COUNT)
    sets = numpy.stack([rng.uniform(0.1, 30.0, (COUNT, n)), rng.uniform(0.3, 2.0, (COUNT, n)),
                        rng.uniform(0.1, 3.0, (COUNT, n))], axis=-1)
    return sets, rng.uniform(0.3, 3.0, COUNT)


def speed_table():
    rng = numpy.random.default_rng(1)
    threads_all = quarrix._batch._usable_processors()
    rows = []
    for kind, n in [(kind, n) for kind in ("one range", "spread") for n in (1, 3, 10)]:
        sets, x = inputs(kind, n, rng)
        listed = sets.tolist()
        contenders = {
            "numpy/scipy": lambda: numpy_formula(sets, x),
            "array, 1 thread": lambda: quarrix.dll_rout12_many(sets, x, threads=1),
            f"array, {threads_all} threads": lambda: quarrix.dll_rout12_many(sets, x, threads=threads_all),
            "list, 1 thread": lambda: quarrix.dll_rout12_many(listed, x, threads=1),
        }
        best = {name: float("inf") for name in contenders}
        for _ in range(REPETITIONS):
            for name, function in contenders.items():  # interleaved
                best[name] = min(best[name], timed(function))
        rows.append((kind, n, best))
    names = list(rows[0][2])
    print("| Z of a set | N | " + " | ".join(f"{name} (ms)" for name in names) + " | numpy / array, 1 thread |")
    print("|---" * (len(names) + 3) + "|")
    for kind, n, best in rows:
        ratio = best["numpy/scipy"] / best["array, 1 thread"]
        print(f"| {kind} | {n} | " + " | ".join(f"{best[name] * 1e3:.1f}" for name in names) + f" | {ratio:.2f} |")


MEMORY_PROBE = """
import tracemalloc, numpy, quarrix
count = 400_000
sets = numpy.random.default_rng(2).uniform(0.3, 3.0, (count, 1, 3))
x = numpy.full(count, 1.5)
quarrix.dll_rout12_many(sets[:1], x[:1])  # the libraries loaded first
tracemalloc.start()
res = quarrix.dll_rout12_many(sets, x, threads=1)
peak = tracemalloc.get_traced_memory()[1]
print(f"400,000 sets of N = 1 as an array: peak {peak / 1e6:.1f} MB allocated above the inputs, "
      f"the result's {res.nbytes / 1e6:.1f} MB included (inputs {(sets.nbytes + x.nbytes) / 1e6:.1f} MB); "
      f"as a list: ", end="")
listed = sets.tolist()
tracemalloc.reset_peak()
quarrix.dll_rout12_many(listed, x, threads=1)
print(f"peak {tracemalloc.get_traced_memory()[1] / 1e6:.1f} MB above the list")
"""


def memory_line():
    done = subprocess.run([sys.executable, "-c", MEMORY_PROBE], capture_output=True, text=True, env=os.environ)
    print(done.stdout.strip() or done.stderr.strip())


if __name__ == "__main__":
    speed_table()
    memory_line()
