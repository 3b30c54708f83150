"""The fit of docs/fitting.md with and without 1/y weights, from starts 10 %
and 30 % off, on noise-free data and with 1 % relative noise: prints, per
case, noise, weighted, start offset, least_squares' status, evaluations and
the fitted parameters' largest relative error.

    QUARRIX_LIBRARY_DIR=build/linux/lib PYTHONPATH=python python3 tools/fitting_weights.py
"""
import numpy
from scipy.optimize import least_squares

import quarrix

TRUE = numpy.array([(1.0, 1.0, 1.0), (2.0, 0.6, 1.5), (0.7, -1.2, 0.8)])
XS = numpy.linspace(0.3, 3.0, 40)
FITTED = [0, 2, 3, 5, 6, 8]  # A and C of each component


def components(p):
    c = TRUE.copy().reshape(-1)
    c[FITTED] = p
    return c.reshape(-1, 3)


def main():
    clean = quarrix.math_rout_many(TRUE, 1.5, XS, 8, 1, 3)[0]
    print("y from", clean.min(), "to", clean.max())
    print("noise weighted start status evaluations largest_relative_error")
    for noise in (0.0, 0.01):
        y = clean * (1.0 + noise * numpy.random.default_rng(7).standard_normal(XS.size))
        for weighted in (True, False):
            w = 1 / y if weighted else numpy.ones_like(y)

            def residuals(p):
                return (quarrix.math_rout_many(components(p), 1.5, XS, 8, 1, 3)[0] - y) * w

            def jacobian(p):
                return quarrix.math_rout_gradient_many(components(p), 1.5, XS, 8, 1, 3).jacobian()[:, FITTED] * w[:, None]

            for off in (0.1, 0.3):
                start = TRUE.reshape(-1)[FITTED] * numpy.array([1 + off, 1 - off] * 3)
                fit = least_squares(residuals, start, jac=jacobian, x_scale="jac")
                print(noise, weighted, off, fit.status, fit.nfev,
                      numpy.abs(fit.x / TRUE.reshape(-1)[FITTED] - 1).max())


if __name__ == "__main__":
    main()
