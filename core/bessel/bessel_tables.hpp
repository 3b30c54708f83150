// Polynomial coefficients of BESSI0 and BESSI1, c_0 first.  Each is the
// binary32 value nearest the handbook's decimal, widened to binary64 where
// it is used; that rounding is part of the approximation.  The small-argument
// forms take T2 = (x/3.75)^2, the large-argument forms TINV = 3.75/|x|.
#pragma once

namespace quarrix {

// The accuracy these tables give, against Boost.Math's cyl_bessel_i in long
// double, as tests/bessel/bessel_accuracy_test.cpp measures it (the bounds
// the test holds them to; the measured maxima it prints beside them):
//   BESSI0, BESSI1 on (0, 40]:          below 2.2e-7 relative (measured 1.35e-7
//                                       and 2.19e-7 on 400,000 arguments)
//   BESSI, orders 2..39, on (0, 10]:    below 1.2e-7 relative (measured 1.18e-7)
struct bessel_accuracy {
    static constexpr double zero_and_first_order = 2.2e-7;  // on (0, 40]
    static constexpr double higher_orders = 1.2e-7;         // orders 2..39 on (0, 10]
};

// A&S 9.8.1: I0(x) for |x| < 3.75.
inline constexpr float i0_small[] = {1.0f,       3.5156229f, 3.0899424f, 1.2067492f,
                                     0.2659732f, 0.0360768f, 0.0045813f};
// A&S 9.8.2: sqrt(|x|) e^-|x| I0(x) for |x| >= 3.75.
inline constexpr float i0_large[] = {0.39894228f,  0.01328592f,  0.00225319f,
                                     -0.00157565f, 0.00916281f,  -0.02057706f,
                                     0.02635537f,  -0.01647633f, 0.00392377f};
// A&S 9.8.3: I1(x) / |x| for |x| < 3.75.
inline constexpr float i1_small[] = {0.5f,        0.87890594f, 0.51498869f, 0.15084934f,
                                     0.02658733f, 0.00301532f, 0.00032411f};
// A&S 9.8.4: sqrt(|x|) e^-|x| |I1(x)| for |x| >= 3.75.
inline constexpr float i1_large[] = {0.39894228f,  -0.03988024f, -0.00362018f,
                                     0.00163801f,  -0.01031555f, 0.02282967f,
                                     -0.02895312f, 0.01787654f,  -0.00420059f};

}  // namespace quarrix
