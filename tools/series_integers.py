"""The integer sums of the series kernels, exactly, for the generator of the
series weights and for the mpmath model of the tests: C's truncating
integer division and DSUM(P3, P4, MM) = sum_L (-1)^(MM-L) L(L+1)...(L+P3-P4-1)
binom(2L, 2P4-P3) binom(MM, L), L from (2P4-P3)/2 (truncated) to MM."""
import functools
import math


def truncated_division(a, b):
    """C's integer division, toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


@functools.lru_cache(maxsize=None)
def dsum(p3, p4, mm):
    total = 0
    for l in range(truncated_division(2 * p4 - p3, 2), mm + 1):
        rise = math.prod(l + h for h in range(p3 - p4))
        total += (-1) ** (mm - l) * rise * math.comb(2 * l, 2 * p4 - p3) * math.comb(mm, l)
    return total
