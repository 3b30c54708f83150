// The floating-point environment the exports compute in.
//
// The results are defined for IEEE 754's default environment: round to
// nearest, every exception masked (non-trapping), subnormals kept (no
// flush-to-zero, no denormals-are-zero).  A host may call with anything
// else: Delphi unmasks invalid, divide-by-zero and overflow, some hosts set
// flush-to-zero or another rounding mode, 32-bit hosts set the x87
// precision.  Each export therefore opens a floating_point_scope: it saves
// the caller's control and status, sets the default environment with clear
// flags, and on leaving puts back exactly what the caller had, so the
// caller sees neither changed control bits nor flags raised by the call.
//
// On x86 that is MXCSR (all binary64 arithmetic is SSE2) and, on 32-bit
// x86, the x87 control word: the 32-bit ABI returns doubles on the x87
// stack and converts 64-bit integers there, and a load of a signalling NaN
// or a subnormal sets x87 flags that an unmasked control word would turn
// into a trap.  On entry MXCSR is read once and loaded only where it
// differs from the default; on leaving the caller's value is loaded
// without reading MXCSR again.  Measured on AMD Zen 5, each instruction
// alone (floating_point_scope_benchmark): STMXCSR costs about 4 ns, an
// LDMXCSR that changes control bits about 17 ns, and one that changes
// only sticky flags (or nothing) about 0.3 to 0.5 ns.  A caller in the
// default state therefore pays one read and one cheap load that takes
// back the flags the call raised; a caller in another state had its
// control bits changed on entry and needs the load anyway.  The x87
// status is rewritten only when the call changed its flags.  Elsewhere the
// standard <cfenv> calls do the same.
//
// The computation must not be moved across the scope's boundaries, which
// the compiler does not know to be ordered with arithmetic: the exports
// therefore compute in a function of another translation unit, called
// between the scope's opening and closing.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define QUARRIX_FP_X86 1
#else
#include <cfenv>
#endif

namespace quarrix::dll {

#if defined(QUARRIX_FP_X86)

// Round to nearest (RC = 00), all six exceptions masked (bits 7-12), FTZ
// (bit 15) and DAZ (bit 6) clear, no flag set (bits 0-5).
inline constexpr std::uint32_t default_mxcsr = 0x1f80;

inline std::uint32_t read_mxcsr() {
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value) : : "memory");
    return value;
}

inline void write_mxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value) : "memory"); }

#endif

#if defined(__i386__)

// All x87 exceptions masked (bits 0-5), 64-bit precision, round to nearest:
// the state FNINIT gives.  No arithmetic runs on the x87 unit; the
// conversions and moves that do are exact or round under RC, which this
// sets to nearest.
inline constexpr std::uint16_t default_x87_control = 0x037f;
// The control bits that moves and exact conversions on the x87 unit depend
// on: the exception masks (a load of a signalling NaN or a subnormal must
// not trap) and the rounding control (64-bit integer conversions round
// under it).  The precision control rounds only arithmetic.
inline constexpr std::uint16_t x87_control_bits_of_moves = 0x0c3f;
// The exception flags, the stack fault and the error summary (bits 0-7).
inline constexpr std::uint16_t x87_flag_bits = 0x00ff;

inline std::uint16_t read_x87_control() {
    std::uint16_t value;
    asm volatile("fnstcw %0" : "=m"(value) : : "memory");
    return value;
}

inline void write_x87_control(std::uint16_t value) { asm volatile("fldcw %0" : : "m"(value) : "memory"); }

inline std::uint16_t read_x87_status() {
    std::uint16_t value;
    asm volatile("fnstsw %0" : "=m"(value) : : "memory");
    return value;
}

// The 28-byte environment FNSTENV stores in 32-bit protected mode.
struct x87_environment {
    std::uint16_t control, unused_1, status, unused_2, tag, unused_3;
    std::uint32_t instruction_offset, code_selector_and_opcode, operand_offset, operand_selector;
};

// Puts the x87 flag bits back to FLAGS and the control word to CONTROL.  The
// status word can only be written whole through the environment, which
// FNSTENV stores (masking every exception as it does) and FLDENV loads.
inline void restore_x87_state(std::uint16_t control, std::uint16_t flags) {
    x87_environment environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.status = static_cast<std::uint16_t>((environment.status & ~x87_flag_bits) | flags);
    environment.control = control;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
}

#endif

// What a library's code does on the x87 unit (32-bit x86): moves and exact
// conversions only, as the routine libraries (tests/windows/
// check_no_x87_arithmetic.sh checks their DLLs), or arithmetic too, as a
// library that links a C runtime or Boost computing there.  Where it only
// moves, the caller's x87 precision stays as it is: a host built by MSVC
// (0x027f, 53 bits) then pays no control-word load, where the two that
// change the word and change it back cost about 100 ns a call
// (floating_point_scope_benchmark: 50.1 ns for one that changes the
// precision).
enum class x87_work { moves_only, arithmetic };

template <x87_work Work>
class basic_floating_point_scope {
public:
    basic_floating_point_scope() {
#if defined(QUARRIX_FP_X86)
        // A load that changes control bits waits for the pipeline: it is
        // made only when the caller's state is not the default.
        caller_mxcsr_ = read_mxcsr();
        if (caller_mxcsr_ != default_mxcsr) {
            write_mxcsr(default_mxcsr);
        }
#if defined(__i386__)
        caller_x87_control_ = read_x87_control();
        caller_x87_flags_ = static_cast<std::uint16_t>(read_x87_status() & x87_flag_bits);
        constexpr std::uint16_t used = Work == x87_work::moves_only ? x87_control_bits_of_moves : 0xffff;
        x87_control_changed_ = (caller_x87_control_ & used) != (default_x87_control & used);
        if (x87_control_changed_) {
            write_x87_control(default_x87_control);
        }
#endif
#else
        std::feholdexcept(&caller_environment_);  // saves, clears the flags, stops no trap
        std::fesetround(FE_TONEAREST);
#endif
    }

    ~basic_floating_point_scope() {
#if defined(QUARRIX_FP_X86)
#if defined(__i386__)
        if ((read_x87_status() & x87_flag_bits) != caller_x87_flags_) {
            restore_x87_state(caller_x87_control_, caller_x87_flags_);
        } else if (x87_control_changed_) {
            write_x87_control(caller_x87_control_);
        }
#endif
        write_mxcsr(caller_mxcsr_);
#else
        std::fesetenv(&caller_environment_);
#endif
    }

    basic_floating_point_scope(const basic_floating_point_scope&) = delete;
    basic_floating_point_scope& operator=(const basic_floating_point_scope&) = delete;

private:
#if defined(QUARRIX_FP_X86)
    std::uint32_t caller_mxcsr_;
#if defined(__i386__)
    std::uint16_t caller_x87_control_;
    std::uint16_t caller_x87_flags_;
    bool x87_control_changed_;
#endif
#else
    std::fenv_t caller_environment_;
#endif
};

// The routine libraries' exports, whose DLLs do no x87 arithmetic.
using routine_floating_point_scope = basic_floating_point_scope<x87_work::moves_only>;
// Every other library's: the whole x87 control word set and given back.
using floating_point_scope = basic_floating_point_scope<x87_work::arithmetic>;

}  // namespace quarrix::dll
