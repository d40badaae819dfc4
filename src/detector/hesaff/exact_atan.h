#pragma once

// Arctangents of floats, four lanes at a time, with the very bits of the C
// library's atanf and atan2f (glibc's single-precision routines, which have
// one build for every x86-64 processor). The SIFT orientations are defined by
// those functions; these give the same angles without a call per pixel.

// angle[i] = atan2f(y[i], x[i]) for i < n.
void exactAtan2(const float* y, const float* x, float* angle, int n);

// angle[i] = atanf(x[i]) for i < n.
void exactAtan(const float* x, float* angle, int n);
