#pragma once

// One column of a patch row's horizontal blend of an image row, for the
// upright patches' serial code and its AVX2 build. It lives in each including
// file's own unnamed namespace and includes nothing, so that no AVX2
// instruction can reach a function that other files share at link time.

namespace {

// The blend of the two pixels around column col's sample, or 0 where the
// sample is outside.
inline float blendedColumn(const float* in, const int* x0, const float* fx, const float* insideX, int col)
{
    return insideX[col] != 0.0f ? (1.0f - fx[col]) * in[x0[col]] + fx[col] * in[x0[col] + 1] : 0.0f;
}

} // namespace
