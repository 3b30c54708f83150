"""The mathematics of the routines written out in mpmath from their
definitions (the formulas of COEFP0, FN, P1FN and both routines, with
mpmath's Bessel functions), independent of the C++ code: the tests of the
reference and of the evaluator of the mathematics compare against it."""
import functools
import math

import os
import sys

import mpmath

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from series_integers import dsum, truncated_division as trunc_div  # noqa: E402

mpmath.mp.dps = 60


class Component:
    """One component's quantities in mpmath, from binary64 inputs."""

    def __init__(self, a, b, c, x):
        self.A, self.B, self.C, self.X = (mpmath.mpf(v) for v in (a, b, c, x))
        self.SQA, self.SQC = mpmath.sqrt(self.A), mpmath.sqrt(self.C)
        self.S0 = self.B * self.B * self.X
        self.Z = 4 * self.SQA * self.SQC / self.S0

    def scaled(self, nu):
        return mpmath.sqrt(2 * mpmath.pi) * mpmath.exp(-self.Z) * mpmath.besseli(nu, self.Z)

    def coefp0(self):
        return 2 * self.SQC * self.scaled(1) / mpmath.sqrt(self.S0)

    @functools.lru_cache(maxsize=None)
    def fn(self, nn):
        total = mpmath.mpf(0)
        for k in range(nn + 1):
            e = nn - k - 1
            total += (-1) ** (nn - k) * mpmath.binomial(nn, k) * self.scaled(abs(e)) * (self.SQA / self.SQC) ** e * self.SQA
        return (2 / self.S0) ** nn / mpmath.sqrt(self.S0) * 2 * total

    @staticmethod
    def half_integers(count):
        return mpmath.fprod((2 * h - 1) / mpmath.mpf(2) for h in range(1, count + 1))

    @functools.lru_cache(maxsize=None)
    def asum(self, r, p2, p4):
        t = p4 - r + p2
        value = mpmath.binomial(mpmath.mpf(1) / 2, p2) * self.half_integers(t)
        for q in range(2, p2 + 1):
            gsum = mpmath.mpf(0)
            for g in range(1, q // 2 + 1):
                aprod = mpmath.fprod(self.B * self.B / self.SQC * (4 - (2 * i + 1) ** 2) / (i + 1) for i in range(g))
                aprod = (-1) ** g * aprod / (32 * self.SQC) ** g
                cprod = (self.B / (self.SQC * mpmath.sqrt(2))) ** (-2 * g) * mpmath.binomial(q - g - 1, q - 2 * g)
                gsum += aprod * cprod * self.half_integers(t - g) * (-1) ** (q - 2 * g)
            value += mpmath.binomial(mpmath.mpf(1) / 2, p2 - q) * gsum
        return value

    def fsum(self, j, r, p2, p3, p4):
        low = max(trunc_div(2 * p4 - p3, 2), trunc_div(p3 - p4 - 1, 2))
        return mpmath.fsum((-self.C) ** mm * self.fn(j + mm + r - p2 - p4 + 1) * dsum(p3, p4, mm)
                           / mpmath.factorial(mm) for mm in range(low, p4 + 1))

    def p1fn(self, j):
        total = mpmath.mpf(0)
        for r in range(j + 1):
            for p2 in range(2 * r + 1):
                p3 = 2 * r - p2
                inner = mpmath.fsum(self.SQC ** (p3 - 2 * p4) * self.asum(r, p2, p4) * self.fsum(j, r, p2, p3, p4)
                                    / mpmath.factorial(p3 - p4) for p4 in range((p3 + 1) // 2, p3 + 1))
                total += self.SQC ** (-p2) * inner
        return self.B * (self.B / mpmath.sqrt(2)) ** (2 * j) * total * self.SQC


def mp_dll_rout12(components, x):
    return mpmath.fprod(Component(a, b, c, x).coefp0() for a, b, c in components)


def mp_dll_rout(components, w, x, m, k1, k2):
    prod = mpmath.fprod(Component(a, b, c, x).coefp0() for i, (a, b, c) in enumerate(components, 1) if i not in (k1, k2))
    first, second = Component(*components[k1 - 1], x), Component(*components[k2 - 1], x)
    q1 = [first.p1fn(j) for j in range(m + 1)]
    q2 = q1 if k1 == k2 else [second.p1fn(j) for j in range(m + 1)]
    x = mpmath.mpf(x)
    return w * prod * mpmath.fsum(x ** (k + 1) / (k + 1) * mpmath.fsum(q1[k - j] * q2[j] for j in range(k + 1))
                                  for k in range(m + 1))



def component_with_z(z, b=1.0, c=1.0, x=1.0):
    """(A, B, C) with Bessel argument Z = 4 sqrt(A) sqrt(C) / (B^2 X)."""
    return ((z * b * b * x / (4 * math.sqrt(c))) ** 2, b, c)
