#!/usr/bin/env python3
"""The correct digits of RES against the mathematics over the Bessel
argument Z, the order M and the ratio B^2 X / C, which decides the digits
below Z = 3.75 (the series tables' binary64 rounding cancels there when
B^2 X / C is small), with the worst call of each cell found by a targeted
search instead of a few samples.

A component enters the mathematics only through Z, u = 2C / (B^2 X) and
the sign of B, so a cell is a range of both: Z within 10 % of the
column's value (never across the steps' switches at 3.75 and 10) and the
ratio within a factor of 1.5 of the row's.  DLL_ROUT with N = 3, W = 1,
X = 1: K1 = 1 and K2 = 2 each drawn in the cell (C = 1, B and A set from
Z and the ratio), component 3 at (0.5, 1, 1).  Per cell 16 random draws,
then 32 steps of a local search around the worst.  The mathematics comes
from Quarrix_math (its bound is checked to be below 1e-14, so 13 digits
are measurable); digits are capped at 14.

    python3 tools/accuracy_map.py --lib build/linux/lib [--csv docs/accuracy_map.csv] [--markdown FILE]
"""
import argparse
import math
import os
import random
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "python"))
import quarrix  # noqa: E402

Z_VALUES = [0.25, 1.0, 2.0, 3.0, 3.8, 5.0, 7.5, 9.9, 10.1, 12.0, 20.0, 50.0]
ORDERS = [0, 5, 10, 15, 20]
RATIOS = [0.01, 0.1, 0.25, 1.0, 4.0]
CAP = 14.0


def component(z, ratio, c):
    b = math.sqrt(ratio * c)  # X = 1
    return ((z * b * b / (4 * math.sqrt(c))) ** 2, b, c)


def digits(components, m, library, math_library):
    res = quarrix.dll_rout(components, 1.0, 1.0, m, 1, 2, library=library)
    value, bound = quarrix.math_rout(components, 1.0, 1.0, m, 1, 2, library=math_library)
    assert bound <= 1e-14, (components, m, bound)
    if not math.isfinite(res) or res * value < 0:
        return 0.0
    if res == value:
        return CAP
    return max(0.0, min(CAP, -math.log10(abs((res - value) / value))))


def z_range(z):
    """Within 10 % of Z, on Z's side of the switches at 3.75 and 10."""
    low, high = z / 1.1, z * 1.1
    for switch in (3.75, 10.0):
        if z >= switch:
            low = max(low, switch if switch == 3.75 else math.nextafter(switch, 20.0))
        else:
            high = min(high, math.nextafter(switch, 0.0) if switch == 3.75 else switch)
    return low, high


def cell(z, m, ratio, library, math_library, rng):
    z_low, z_high = z_range(z)
    r_low, r_high = ratio / 1.5, ratio * 1.5

    def call(point):
        z1, r1, z2, r2 = point
        return digits([component(z1, r1, 1.0), component(z2, r2, 1.0), (0.5, 1.0, 1.0)], m, library, math_library)

    def clamp(point):
        z1, r1, z2, r2 = point
        return (min(z_high, max(z_low, z1)), min(r_high, max(r_low, r1)),
                min(z_high, max(z_low, z2)), min(r_high, max(r_low, r2)))

    def draw():
        return (rng.uniform(z_low, z_high), math.exp(rng.uniform(math.log(r_low), math.log(r_high))),
                rng.uniform(z_low, z_high), math.exp(rng.uniform(math.log(r_low), math.log(r_high))))

    found = [(call(p), p) for p in (draw() for _ in range(16))]
    median = statistics.median(d for d, _ in found)
    worst = min(found)
    for step in range(32):
        scale = 0.3 * 0.9 ** step
        p = worst[1]
        moved = clamp((p[0] * (1 + scale * rng.uniform(-0.1, 0.1)), p[1] * math.exp(scale * rng.uniform(-0.4, 0.4)),
                       p[2] * (1 + scale * rng.uniform(-0.1, 0.1)), p[3] * math.exp(scale * rng.uniform(-0.4, 0.4))))
        worst = min(worst, (call(moved), moved))
    return median, worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lib", required=True, help="the folder with libQuarrix1_3.so and libQuarrix_math.so")
    parser.add_argument("--csv", help="write every cell here")
    parser.add_argument("--markdown", help="write the tables here (else standard output)")
    args = parser.parse_args()
    library = quarrix.load(os.path.join(args.lib, "libQuarrix1_3.so"))
    math_library = os.path.join(args.lib, "libQuarrix_math.so")
    rng = random.Random(20261225)
    rows = []
    for ratio in RATIOS:
        for m in ORDERS:
            for z in Z_VALUES:
                median, worst = cell(z, m, ratio, library, math_library, rng)
                rows.append((ratio, m, z, median, worst))
    if args.csv:
        with open(args.csv, "w") as out:
            out.write("ratio_B2X_over_C,M,Z,median_digits,worst_digits,worst_Z1,worst_ratio1,worst_Z2,worst_ratio2\n")
            for ratio, m, z, median, worst in rows:
                where = ",".join(f"{v!r}" for v in worst[1])
                out.write(f"{ratio},{m},{z},{median:.1f},{worst[0]:.1f},{where}\n")
    lines = []
    for m in ORDERS:
        lines.append(f"\nM = {m}: median/worst correct digits (B^2 X / C down, Z across)\n")
        lines.append("| B²X/C \\ Z | " + " | ".join(f"{z:g}" for z in Z_VALUES) + " |")
        lines.append("|---|" + "---|" * len(Z_VALUES))
        for ratio in RATIOS:
            cells = [f"{median:.1f}/{worst[0]:.1f}" for r, mm, z, median, worst in rows if r == ratio and mm == m]
            lines.append(f"| {ratio:g} | " + " | ".join(cells) + " |")
    text = "\n".join(lines) + "\n"
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
