#pragma once

// Whether this processor runs the AVX2 builds of the vector code (always
// false off x86-64, which has none).
bool avx2Usable();
