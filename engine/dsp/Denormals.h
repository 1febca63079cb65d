#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define MARVESTA_DSP_HAS_MXCSR 1
#endif

// Switches flush-to-zero and denormals-are-zero on for its lifetime and then
// restores the previous state. Filter states decaying through digital silence
// would otherwise crawl through denormal arithmetic; flushing them changes
// nothing above 1e-300. A no-op where the processor has no such mode here.
class ScopedFlushDenormals
{
public:
#if defined(MARVESTA_DSP_HAS_MXCSR)
    ScopedFlushDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
    ScopedFlushDenormals() noexcept
    {
        __asm__ __volatile__ ("mrs %0, fpcr" : "=r"(saved));
        const unsigned long long flushed = saved | (1ull << 24);
        __asm__ __volatile__ ("msr fpcr, %0" : : "r"(flushed));
    }
    ~ScopedFlushDenormals() { __asm__ __volatile__ ("msr fpcr, %0" : : "r"(saved)); }

private:
    unsigned long long saved = 0;
#else
    ScopedFlushDenormals() noexcept {}
#endif

public:
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;
};
