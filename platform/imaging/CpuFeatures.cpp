/*
 * Asks the processor about AVX2 once and keeps the answer.
 */
#include "platform/imaging/CpuFeatures.h"

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool Has = __builtin_cpu_supports("avx2");
    return Has;
#else
    return false;
#endif
}
