"""DLL_ROUT's mathematics at large Bessel arguments in mpmath, fast
enough for maps over Z: the series coefficients through the exact weights
E(J, NN) (tools/generate_series_weights.py, checked against the defining
formulas by the weights' own test) and the binomial sums G(NN) summed
directly, term by term, at a precision above their cancellation, with the
Bessel values from their large-argument series run to that precision.
Nothing here shares code with the C++ evaluator's expansion of G."""
import functools
import os
import sys

import mpmath

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import generate_series_weights  # noqa: E402

HIGHEST_SUM = 29


@functools.lru_cache(maxsize=None)
def series_weights(j):
    return {nn: mpmath.mpf(w.numerator) / w.denominator for nn, w in generate_series_weights.weights(j).items() if w != 0}


def scaled_bessel(nu, z):
    """sqrt(2 pi) e^-z I_nu(z) for z >= 900: the large-argument series to
    the working precision (its terms fall below 2^-prec long before they
    turn, and the exponentially small part is below e^-2z)."""
    eps = mpmath.mpf(2) ** (-mpmath.mp.prec - 10)
    term = mpmath.mpf(1)
    total = term
    k = 0
    while True:
        k += 1
        term = term * ((2 * k - 1) ** 2 - 4 * nu * nu) / (8 * k * z)
        total += term
        if abs(term) < eps and k > nu:
            return total / mpmath.sqrt(z)


def dll_rout_one_component(a, b, c, w, x, m):
    """DLL_ROUT with N = 1, K1 = K2 = 1 (Z >= 900), to about 30 digits."""
    digits = 60 + 2 * HIGHEST_SUM * max(1, int(mpmath.log10(mpmath.mpf(a) * c + 10)) // 2 + 2)
    with mpmath.workdps(digits):
        A, B, C, X, W = (mpmath.mpf(v) for v in (a, b, c, x, w))
        s0 = B * B * X
        u = 2 * C / s0
        z = 4 * mpmath.sqrt(A) * mpmath.sqrt(C) / s0
        r = mpmath.sqrt(A) / mpmath.sqrt(C)
        assert z >= 900
        bessel = [scaled_bessel(nu, z) for nu in range(HIGHEST_SUM + 1)]
        G = [mpmath.fsum(mpmath.binomial(n, k) * (-r) ** k * bessel[abs(k - 1)] for k in range(n + 1))
             for n in range(HIGHEST_SUM + 1)]
        V = [u ** -i * mpmath.fsum(e * u ** nn * G[nn] for nn, e in series_weights(i).items()) for i in range(m + 1)]
        integral = mpmath.fsum(mpmath.fsum(V[k - j] * V[j] for j in range(k + 1)) / (k + 1) for k in range(m + 1))
        return +(4 * W * integral)
