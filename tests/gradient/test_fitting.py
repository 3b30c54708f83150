"""A fit as a user makes one: synthetic data from known components (the
mathematics of DLL_ROUT, N = 3, M = 8), fitted with SciPy's least_squares
from a start 10 % off.  With the gradient as the Jacobian the known
parameters come back to 1e-9; with finite differences of the legacy RES
(what a fitter does when it has no derivatives) they do not come back."""
import os
import sys

import numpy

os.environ["QUARRIX_LIBRARY_DIR"] = os.path.dirname(os.environ["QUARRIX_MATH_LIBRARY"])
sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
import quarrix  # noqa: E402
from scipy import optimize  # noqa: E402 (python3-scipy, one of the test command's packages)

TRUE = numpy.array([(1.0, 1.0, 1.0), (2.0, 0.6, 1.5), (0.7, -1.2, 0.8)])
W, M, K1, K2 = 1.5, 8, 1, 3
XS = numpy.linspace(0.3, 3.0, 40)
# The mathematics is unchanged by (A, B, C) -> (t^2 A, t B, t^2 C): B stays
# fixed and A and C of every component are fitted.
FITTED = [(i, k) for i in range(3) for k in (0, 2)]
START = numpy.array([TRUE[i, k] * f for (i, k), f in zip(FITTED, (1.1, 0.9, 1.1, 0.9, 1.1, 0.9))])


def components_of(p):
    c = TRUE.copy()
    for (i, k), v in zip(FITTED, p):
        c[i, k] = v
    return c


def data():
    values, bounds = quarrix.math_rout_many(TRUE, W, XS, M, K1, K2)
    assert (bounds <= 1e-14).all()
    return values


def fit_with_the_gradient(y):
    def residuals(p):
        return quarrix.math_rout_many(components_of(p), W, XS, M, K1, K2)[0] - y

    def jacobian(p):
        full = quarrix.math_rout_gradient_many(components_of(p), W, XS, M, K1, K2).jacobian()
        return full[:, [3 * i + k for i, k in FITTED]]

    return optimize.least_squares(residuals, START, jac=jacobian, x_scale="jac", xtol=1e-15, ftol=1e-15, gtol=1e-15)


def fit_by_differences_of_res(y):
    def residuals(p):
        return quarrix.dll_rout_many(components_of(p), W, XS, M, K1, K2) - y

    return optimize.least_squares(residuals, START, x_scale="jac", xtol=1e-15, ftol=1e-15, gtol=1e-15)


def relative_distance(p):
    truth = numpy.array([TRUE[i, k] for i, k in FITTED])
    return float(numpy.max(numpy.abs(p / truth - 1.0)))


def test_the_gradient_recovers_the_parameters_where_differences_of_res_do_not():
    y = data()
    with_gradient = fit_with_the_gradient(y)
    assert with_gradient.success
    assert relative_distance(with_gradient.x) <= 1e-9
    # Differences of RES: of a function that is not the data's, and noisy.
    by_differences = fit_by_differences_of_res(y)
    assert relative_distance(by_differences.x) >= 1e-3


if __name__ == "__main__":
    y = data()
    for fit in (fit_with_the_gradient, fit_by_differences_of_res):
        r = fit(y)
        print(fit.__name__, r.success, r.nfev, r.njev, relative_distance(r.x), r.cost)
