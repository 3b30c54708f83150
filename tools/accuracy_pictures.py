#!/usr/bin/env python3
"""The pictures of docs/accuracy.md and docs/mathematics.md, each from a
stated source (python3-matplotlib):

- docs/accuracy_map.png: small multiples, one panel per order M, of the
  worst correct digits of DLL_ROUT over Z and B^2 X / C, from
  docs/accuracy_map.csv (tools/accuracy_map.py's targeted search); every
  cell carries its number, the colours step by one digit from 0 to 16,
  and the steps' seams (Z = 3.75, Z = 10) are drawn and named.
- docs/accuracy_dll_rout12.png: DLL_ROUT12's median and worst digits over
  Z for each N, from docs/accuracy_dll_rout12.csv (tools/accuracy_report.py).
- docs/mathematics_map.png: the mathematics (Quarrix_math) at large Z,
  measured here with the libraries of --lib: its worst relative bound over
  r = sqrt(A)/sqrt(C) near 1 for each M and Z (the reach map of
  tests/mathematics/test_reach.py), and the cost of one call against the
  legacy one by M (the minimum of 5 calls each, one thread).

    python3 tools/accuracy_pictures.py --lib build/linux/lib [--out docs]
"""
import argparse
import csv
import math
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SEAMS = [(3.75, "3.75: the two polynomial forms"), (10.0, "10: the 12-term expansion")]


def rows_of(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def digit_colours(plt):
    """17 colours, one per whole digit 0..16, and the norm that maps a
    digit count to its colour."""
    from matplotlib.colors import BoundaryNorm, ListedColormap
    base = plt.get_cmap("turbo", 17)
    colours = ListedColormap([base(i) for i in range(17)])
    return colours, BoundaryNorm([d - 0.5 for d in range(18)], 17)


def seam_lines(axis, positions, label=True):
    """Dashed lines at the seams, on an axis whose columns are POSITIONS
    (the Z of each column, in order)."""
    for z, text in SEAMS:
        # The seam lies between the two columns around it.
        below = max(i for i, p in enumerate(positions) if p < z)
        axis.axvline(below + 0.5, color="black", lw=1.0, ls="--")
        if label:
            axis.text(below + 0.55, -0.7, text, fontsize=7, va="top", ha="left", rotation=0)


def accuracy_map(plt, out):
    rows = rows_of(os.path.join(ROOT, "docs", "accuracy_map.csv"))
    orders = sorted({int(r["M"]) for r in rows})
    ratios = sorted({float(r["ratio_B2X_over_C"]) for r in rows})
    arguments = sorted({float(r["Z"]) for r in rows})
    worst = {(int(r["M"]), float(r["ratio_B2X_over_C"]), float(r["Z"])): float(r["worst_digits"]) for r in rows}
    colours, norm = digit_colours(plt)
    figure, axes = plt.subplots(len(orders), 1, figsize=(11, 2.1 * len(orders) + 1), sharex=True)
    for axis, m in zip(axes, orders):
        grid = [[worst[(m, ratio, z)] for z in arguments] for ratio in ratios]
        image = axis.imshow(grid, cmap=colours, norm=norm, aspect="auto", origin="lower")
        for i, ratio in enumerate(ratios):
            for j, z in enumerate(arguments):
                value = worst[(m, ratio, z)]
                axis.text(j, i, f"{value:.1f}", ha="center", va="center", fontsize=7,
                          color="white" if value < 3 or value > 12 else "black")
        axis.set_yticks(range(len(ratios)), [f"{r:g}" for r in ratios])
        axis.set_ylabel(f"M = {m}\nB²X/C")
        seam_lines(axis, arguments, label=False)
    axes[0].set_title("DLL_ROUT: worst correct digits of RES (N = 3, K1 = 1, K2 = 2; docs/accuracy_map.csv)")
    axes[-1].set_xticks(range(len(arguments)), [f"{z:g}" for z in arguments])
    axes[-1].set_xlabel("Bessel argument Z of components K1 and K2\n(dashed: the steps' seams, Z = 3.75 between "
                        "the two polynomial forms, Z = 10 where the 12-term expansion starts)")
    figure.colorbar(image, ax=axes, ticks=range(0, 17, 2), label="correct significant digits (one colour a digit)")
    figure.savefig(os.path.join(out, "accuracy_map.png"), dpi=100, bbox_inches="tight")
    plt.close(figure)


def accuracy_dll_rout12(plt, out):
    rows = rows_of(os.path.join(ROOT, "docs", "accuracy_dll_rout12.csv"))
    counts = sorted({int(r["N"]) for r in rows})
    figure, axis = plt.subplots(figsize=(9, 4.5))
    for n in counts:
        mine = sorted((float(r["Z"]), float(r["median_digits"]), float(r["worst_digits"])) for r in rows
                      if int(r["N"]) == n)
        line, = axis.plot([z for z, _, _ in mine], [d for _, d, _ in mine], marker="o", ms=3, label=f"N = {n} median")
        axis.plot([z for z, _, _ in mine], [w for _, _, w in mine], ls=":", color=line.get_color(), lw=1,
                  label=f"N = {n} worst")
    for z, text in SEAMS:
        axis.axvline(z, color="black", lw=1.0, ls="--")
        axis.text(z * 1.03, 0.3, text, fontsize=7, rotation=90, va="bottom",
                  bbox={"facecolor": "white", "edgecolor": "none", "pad": 1})
    axis.set_xscale("log")
    axis.set_ylim(0, 17)
    axis.set_yticks(range(0, 17, 2))
    axis.set_xlabel("Bessel argument Z of every component (log scale)")
    axis.set_ylabel("correct significant digits")
    axis.set_title("DLL_ROUT12: correct digits of RES (docs/accuracy_dll_rout12.csv)")
    axis.grid(True, which="both", lw=0.3)
    axis.legend(fontsize=7, ncol=2)
    figure.savefig(os.path.join(out, "accuracy_dll_rout12.png"), dpi=100, bbox_inches="tight")
    plt.close(figure)


def mathematics_map(plt, out, lib):
    os.environ["QUARRIX_LIBRARY_DIR"] = lib
    sys.path.insert(0, os.path.join(ROOT, "python"))
    import quarrix
    math_library = os.path.join(lib, "libQuarrix_math.so")
    orders = [0, 1, 5, 10, 15, 20]
    arguments = [10.0, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e10, 1e12, 1e15, 1e20, 1e50, 1e100, 1e200, 1e300]
    ratios = [1.0, 1.0 + 2.0 ** -52, 1.0 - 1e-9, 1.0 - 1e-6, 1.0 + 1e-4, 0.99, 1.01]

    def component(z, r):
        c = z / (4.0 * r)
        return (r * r * c, 1.0, c)

    worst = {}
    for m in orders:
        for z in arguments:
            bounds = [quarrix.math_rout([component(z, r)], 1.0, 1.0, m, 1, 1, library=math_library) for r in ratios]
            finite = [b.bound for b in bounds if math.isfinite(b.value)]
            worst[(m, z)] = max(finite) if finite else math.inf
    components = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]

    def fastest(call):
        best = math.inf
        for _ in range(5):
            start = time.perf_counter()
            call()
            best = min(best, time.perf_counter() - start)
        return best

    cost = []
    for m in range(0, 21):
        legacy = fastest(lambda: quarrix.dll_rout(components, 1.5, 2.0, m, 1, 3))
        mathematics = fastest(lambda: quarrix.math_rout(components, 1.5, 2.0, m, 1, 3, library=math_library))
        cost.append((m, legacy * 1e6, mathematics * 1e6))

    figure, (left, right) = plt.subplots(1, 2, figsize=(14, 4.5), gridspec_kw={"width_ratios": [3, 2]})
    grid = [[-math.log10(worst[(m, z)]) if worst[(m, z)] > 0 else 17 for z in arguments] for m in orders]
    colours, norm = digit_colours(plt)
    image = left.imshow(grid, cmap=colours, norm=norm, aspect="auto", origin="lower")
    for i, m in enumerate(orders):
        for j, z in enumerate(arguments):
            left.text(j, i, f"{-math.log10(worst[(m, z)]):.1f}", ha="center", va="center", fontsize=7,
                      color="white")
    left.set_xticks(range(len(arguments)), [f"{z:.0e}" if z >= 1e3 else f"{z:g}" for z in arguments], rotation=60,
                    fontsize=7)
    left.set_yticks(range(len(orders)), [str(m) for m in orders])
    left.set_xlabel("Bessel argument Z (N = 1, K1 = K2, B = X = W = 1)")
    left.set_ylabel("order M")
    left.set_title("Quarrix_math: digits of the worst relative bound over r = √A/√C near 1\n"
                   "(−log10 of the bound; every cell certified, correctly rounded)", fontsize=9)
    figure.colorbar(image, ax=left, ticks=range(0, 17, 2), label="digits the bound vouches for")
    right.plot([m for m, _, _ in cost], [c for _, c, _ in cost], marker="o", ms=3, label="DLL_ROUT (legacy)")
    right.plot([m for m, _, _ in cost], [c for _, _, c in cost], marker="o", ms=3, label="math_rout (certified)")
    right.set_yscale("log")
    right.set_xticks(range(0, 21, 2))
    right.set_xlabel("order M (the README's components, X = 2, K1 = 1, K2 = 3)")
    right.set_ylabel("µs per call from Python (minimum of 5)")
    right.set_title("Cost of one call by M", fontsize=9)
    right.grid(True, which="both", lw=0.3)
    right.legend(fontsize=8)
    figure.savefig(os.path.join(out, "mathematics_map.png"), dpi=100, bbox_inches="tight")
    plt.close(figure)
    return worst, cost


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lib", required=True, help="the folder of the built libraries (a build tree's lib/)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    options = parser.parse_args()
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    accuracy_map(plt, options.out)
    accuracy_dll_rout12(plt, options.out)
    _, cost = mathematics_map(plt, options.out, os.path.abspath(options.lib))
    for m, legacy, mathematics in cost:
        print(f"M = {m}: legacy {legacy:.1f} us, mathematics {mathematics:.1f} us ({mathematics / legacy:.2f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
