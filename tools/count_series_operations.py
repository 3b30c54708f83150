#!/usr/bin/env python3
"""Counts the rounded binary64 operations that DLL_ROUT's stated order of
operations cannot avoid for one component's series tables up to order M:
every distinct intermediate value (a function of fewer indexes than the
loops carry) is counted once, each sum with one addition per term.  This
is the count the fast evaluation performs; the literal evaluation performs
the same operations many times over.  Then the share of the vector lanes
that carry wanted values in FSUM and the coefficient sums when their
orders go in blocks of 2, 4 and 8 (four is the eight lanes' block when
two components share them).

    tools/count_series_operations.py [M]
"""
import math
import sys


def mmlo(p3, p4):
    return max((2 * p4 - p3) // 2, int((p3 - p4 - 1) / 2))


def ipow_cost(n):
    """Multiplications of right-to-left binary powering, plus the reciprocal."""
    m = abs(n)
    if m == 0:
        return 0
    return bin(m).count("1") - 1 + (m.bit_length() - 1) + (1 if n < 0 else 0)


def recurrence_steps(order, acc=40.0):
    """Downward recurrence length of BESSI for ORDER (start index 2 (n + sqrt(acc n)))."""
    return 2 * (order + int(math.sqrt(acc * order)))


def count(M):
    nn_max = 2 * M + 1
    parts = {}
    # FN: per order NN the NN+1 terms ((s BINOM) BI) POW + BSUM, the scale
    # (2/S0)^NN / sqrt(S0) times (BSUM 2); the powers (SQA/SQC)^e SQA once.
    parts["FN sums"] = sum(4 * (nn + 1) + ipow_cost(nn) + 4 for nn in range(1, nn_max + 1))
    parts["FN powers"] = sum(ipow_cost(e) + 2 for e in range(-1, nn_max))
    # BESSELSCALED once per order 0..2M on the small-argument path: the
    # recurrence (about 4 operations a step) and the final scaling.
    parts["Bessel values"] = sum(4 * recurrence_steps(n) + 10 for n in range(2, nn_max)) + 2 * 30
    # ASUM: APROD steps and powers, CPROD bases and half-integer steps,
    # GSUM terms (3 each), ASUM terms (2 each).
    parts["APROD"] = sum(5 + ipow_cost(g) + 2 for g in range(1, M + 1))
    parts["CPROD"] = sum(
        q // 2 + sum(2 * min(q // 2, M - n) for n in range(1, M)) for q in range(2, 2 * M + 1)
    ) + sum(ipow_cost(-2 * g) + 2 for g in range(1, M + 1))
    parts["GSUM"] = sum(3 * (q // 2) * max(0, M - (q + 1) // 2 + 1) for q in range(2, 2 * M + 1))
    parts["ASUM"] = sum(2 * max(0, p2 - 1) * (M - (p2 + 1) // 2 + 1) for p2 in range(0, 2 * M + 1))
    # FSUM: (-C)^MM FN(NN) once per pair, then per term (x DSUM) / MM! + sum.
    parts["FSUM powers"] = sum(ipow_cost(mm) for mm in range(2 * M + 1)) + (2 * M + 1) * nn_max
    parts["FSUM terms"] = 3 * sum(
        (p4 - mmlo(p3, p4) + 1) * (M - (p3 + 1) // 2 + 1)
        for p3 in range(2 * M + 1)
        for p4 in range((p3 + 1) // 2, p3 + 1)
    )
    # P1FN's three outer sums for every order: per (R, P2, P4) the product
    # SQC^(P3-2P4) ASUM, then per order ((. FSUM) / (P3-P4)! + SUMP2), the
    # SUMR and TOTAL steps, and the final scaling.
    triples = [(r, p2, p4) for r in range(M + 1) for p2 in range(2 * r + 1)
               for p4 in range((2 * r - p2 + 1) // 2, 2 * r - p2 + 1)]
    parts["P1FN scaled ASUM"] = len(triples) + sum(ipow_cost(e) for e in range(-2 * M, 1))
    parts["P1FN terms"] = 3 * sum(M - r + 1 for (r, _, _) in triples)
    parts["P1FN outer sums"] = sum(2 * (M - r + 1) * (2 * r + 1) + (M - r + 1) for r in range(M + 1)) + sum(
        ipow_cost(p2) + 1 for p2 in range(2 * M + 1)) + sum(ipow_cost(2 * j) + 3 for j in range(M + 1))
    return parts


def lane_occupancy(M, lanes):
    """(FSUM, coefficient sums): wanted terms over the lanes their blocks of
    LANES orders occupy, padding lanes included."""
    blocks = lambda values: (values + lanes - 1) // lanes
    fsum_wanted = fsum_lanes = 0
    for p3 in range(2 * M + 1):
        orders = M - (p3 + 1) // 2 + 1
        for p4 in range((p3 + 1) // 2, p3 + 1):
            terms = p4 - mmlo(p3, p4) + 1
            fsum_wanted += orders * terms
            fsum_lanes += blocks(orders) * lanes * terms
    sums_wanted = sums_lanes = 0
    for r in range(M + 1):
        terms = sum(p3 - (p3 + 1) // 2 + 1 for p3 in (2 * r - p2 for p2 in range(2 * r + 1)))
        sums_wanted += (M - r + 1) * terms
        sums_lanes += blocks(M - r + 1) * lanes * terms
    return fsum_wanted / fsum_lanes, sums_wanted / sums_lanes


def main():
    M = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    parts = count(M)
    width = max(len(k) for k in parts)
    for name, value in parts.items():
        print(f"{name:<{width}}  {value:8d}")
    total = sum(parts.values())
    print(f"{'total per component':<{width}}  {total:8d}")
    print(f"{'DLL_ROUT, two components':<{width}}  {2 * total:8d}")
    for lanes in (2, 4, 8):
        fsum, sums = lane_occupancy(M, lanes)
        print(f"lanes used in blocks of {lanes}: FSUM {100 * fsum:.1f} %, coefficient sums {100 * sums:.1f} %")


if __name__ == "__main__":
    main()
