#pragma once

// Whether this processor runs the AVX2 builds of the vector code (always
// false off x86-64, which has none).
bool avx2Usable();

// Whether this processor has the population count instruction that the
// builds for it use (always false off x86).
bool popcntUsable();
