#!/usr/bin/env python3
"""The cost of math_rout_gradient_many beside math_rout_many on the same
evaluations: 20,000 sets of N = 3 (A, B, C uniform in 0.5..3, seed 1), X
uniform in 0.2..5, W = 1.5, K1 = 1, K2 = 3, one thread, the best of three,
for M = 0, 8 and 20.

    QUARRIX_LIBRARY_DIR=build/linux/lib QUARRIX_MATH_LIBRARY=build/linux/lib/libQuarrix_math.so \\
        taskset -c 5 python3 tools/gradient_many_cost.py
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))
import numpy  # noqa: E402
import quarrix  # noqa: E402


def best(call):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    rng = numpy.random.default_rng(1)
    count = 20000
    sets = rng.uniform(0.5, 3.0, (count, 3, 3))
    x = rng.uniform(0.2, 5.0, count)
    for m in (0, 8, 20):
        values = best(lambda: quarrix.math_rout_many(sets, 1.5, x, m, 1, 3, threads=1))
        gradients = best(lambda: quarrix.math_rout_gradient_many(sets, 1.5, x, m, 1, 3, threads=1))
        print(f"M = {m}: math_rout_many {values:.3f} s, math_rout_gradient_many {gradients:.3f} s, "
              f"ratio {gradients / values:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
