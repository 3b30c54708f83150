"""The limits and the host arrays' types the package passes on."""

import ctypes
from typing import Tuple

# The limits of include/quarrix/quarrix_limits.h (a test compares them).
MAX_COMPONENTS = 101
MAX_ORDER = 20

Component = Tuple[float, float, float]

Array = ctypes.c_double * MAX_COMPONENTS
int32_p = ctypes.POINTER(ctypes.c_int32)
double_p = ctypes.POINTER(ctypes.c_double)
