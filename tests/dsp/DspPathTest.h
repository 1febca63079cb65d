#pragma once

#include "dsp/DspKernels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// A fixture that runs its tests once on each kernel path: every processor the
// test prepares uses that path. A path this CPU lacks is skipped.
class OnEachDspPath : public ::testing::TestWithParam<DspPath>
{
protected:
    void SetUp() override
    {
        if (! dspPathSupported (GetParam()))
            GTEST_SKIP() << "this CPU lacks the path";
        forceDspPath (GetParam());
    }

    void TearDown() override { clearDspPathForcing(); }
};

inline std::string dspPathName (const ::testing::TestParamInfo<DspPath>& info)
{
    return info.param == DspPath::avx2Fma ? "Avx2Fma" : "Sse2";
}

#define MARVESTA_ON_EACH_DSP_PATH(fixture)                                                            \
    INSTANTIATE_TEST_SUITE_P (EveryPath, fixture, ::testing::Values (DspPath::sse2, DspPath::avx2Fma), \
                              dspPathName)

inline void PrintTo (DspPath path, std::ostream* os)
{
    *os << (path == DspPath::avx2Fma ? "AVX2 and FMA" : "SSE2");
}
