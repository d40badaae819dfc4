// atan-check: compares the exact vector arctangents, every build of them that
// this processor runs, with the C library's atanf and atan2f, bit for bit,
// on every float for the one-argument core
// and on every y against fixed x (the x = 1 shortcut and the general path
// with a negative x), then on many millions of random (y, x) pairs: random
// bit patterns (every exponent, zeros, subnormals, infinities, not-a-number)
// and differences of patch intensities as the SIFT gradients are. Prints one
// line per sweep with the number of differing results; exits 1 if any.
// Takes a few minutes per build on two processors.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "base/vector_builds.h"
#include "detector/hesaff/exact_atan_lanes.h"
#include "detector/hesaff/float_bits.h"

namespace {

constexpr int chunkBits = 20;
constexpr int64_t chunkSize = int64_t(1) << chunkBits;

// Fills y and x with chunk `chunk`'s inputs; x stays empty for atanf.
using Inputs = std::function<void(int64_t chunk, std::vector<float>& y, std::vector<float>& x)>;

// One build of the rows.
struct Rows {
    std::string name;
    void (*atan2Row)(const float*, const float*, float*, int);
    void (*atanRow)(const float*, float*, int);
};

// Runs `chunks` chunks over the available processors; returns the differing count.
int64_t countDifferences(const Rows& rows, int64_t chunks, const Inputs& inputs, float& firstY,
                         float& firstX)
{
    std::vector<int64_t> differing(static_cast<size_t>(chunks), 0);
    std::vector<float> exampleY(static_cast<size_t>(chunks));
    std::vector<float> exampleX(static_cast<size_t>(chunks));
    cv::parallel_for_(cv::Range(0, int(chunks)), [&](const cv::Range& range) {
        std::vector<float> y, x, angle;
        for (int chunk = range.start; chunk < range.end; ++chunk) {
            y.clear();
            x.clear();
            inputs(chunk, y, x);
            angle.resize(y.size());
            if (x.empty())
                rows.atanRow(y.data(), angle.data(), int(y.size()));
            else
                rows.atan2Row(y.data(), x.data(), angle.data(), int(y.size()));
            for (size_t i = 0; i < y.size(); ++i) {
                const float expected = x.empty() ? std::atan(y[i]) : std::atan2(y[i], x[i]);
                if (bitsOf(angle[i]) != bitsOf(expected)) {
                    if (differing[size_t(chunk)] == 0) {
                        exampleY[size_t(chunk)] = y[i];
                        exampleX[size_t(chunk)] = x.empty() ? 0.0f : x[i];
                    }
                    ++differing[size_t(chunk)];
                }
            }
        }
    });
    int64_t total = 0;
    for (int64_t chunk = 0; chunk < chunks; ++chunk) {
        if (total == 0 && differing[size_t(chunk)] > 0) {
            firstY = exampleY[size_t(chunk)];
            firstX = exampleX[size_t(chunk)];
        }
        total += differing[size_t(chunk)];
    }
    return total;
}

// Every bit pattern as y (or as atanf's argument), with x fixed or absent.
Inputs everyFloat(bool withX, float fixedX)
{
    return [=](int64_t chunk, std::vector<float>& y, std::vector<float>& x) {
        for (int64_t i = 0; i < chunkSize; ++i) {
            y.push_back(floatOf(uint32_t((chunk << chunkBits) + i)));
            if (withX)
                x.push_back(fixedX);
        }
    };
}

Inputs randomBitPairs()
{
    return [](int64_t chunk, std::vector<float>& y, std::vector<float>& x) {
        std::mt19937 random(uint32_t(chunk) + 1);
        for (int64_t i = 0; i < chunkSize; ++i) {
            y.push_back(floatOf(uint32_t(random())));
            x.push_back(floatOf(uint32_t(random())));
        }
    };
}

// Differences of intensities in [0, 255], a share of them exactly zero, equal
// or opposite in magnitude.
Inputs gradientPairs()
{
    return [](int64_t chunk, std::vector<float>& y, std::vector<float>& x) {
        std::mt19937 random(uint32_t(chunk) + 1000003);
        std::uniform_real_distribution<float> intensity(0.0f, 255.0f);
        for (int64_t i = 0; i < chunkSize; ++i) {
            const float a = intensity(random) - intensity(random);
            float b = intensity(random) - intensity(random);
            switch (i % 16) {
            case 0: b = 0.0f; break;
            case 1: b = -0.0f; break;
            case 2: b = a; break;
            case 3: b = -a; break;
            default: break;
            }
            y.push_back(i % 16 == 4 ? 0.0f : a);
            x.push_back(b);
        }
    };
}

bool report(const Rows& rows, const std::string& what, int64_t count, const Inputs& inputs)
{
    float y = 0, x = 0;
    const int64_t differing = countDifferences(rows, count / chunkSize, inputs, y, x);
    std::cout << rows.name << " " << what << ": " << count << " compared, " << differing << " differ";
    if (differing > 0)
        std::cout << " (first: " << y << ", " << x << ")";
    std::cout << std::endl;
    return differing == 0;
}

} // namespace

int main()
{
    std::vector<Rows> builds = {{"sse2", exact_atan::atan2RowSse2, exact_atan::atanRowSse2}};
    if (avx2Usable())
        builds.push_back({"avx2", exact_atan::atan2RowAvx2, exact_atan::atanRowAvx2});
    else
        std::cout << "avx2: not on this processor" << std::endl;
    const int64_t everyBitPattern = int64_t(1) << 32;
    const int64_t pairs = int64_t(1) << 28;
    bool same = true;
    for (const Rows& rows : builds) {
        same &= report(rows, "atanf(x), every float x", everyBitPattern, everyFloat(false, 0.0f));
        same &= report(rows, "atan2f(y, 1), every float y", everyBitPattern, everyFloat(true, 1.0f));
        same &= report(rows, "atan2f(y, -1.5), every float y", everyBitPattern, everyFloat(true, -1.5f));
        same &= report(rows, "atan2f(y, x), random bit patterns", pairs, randomBitPairs());
        same &= report(rows, "atan2f(y, x), intensity differences", pairs, gradientPairs());
    }
    std::cout << (same ? "all equal" : "DIFFERENT") << std::endl;
    return same ? 0 : 1;
}
