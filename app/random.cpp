#include "app/random.h"

#include "platform/wince/tick_count.h"

#include <mutex>
#include <random>

namespace {

std::mutex generatorLock;
std::mt19937 generator{0};

} // namespace

int32_t Random(int32_t range)
{
    if (range <= 0)
        return 0;
    std::lock_guard<std::mutex> hold(generatorLock);
    // Rejection keeps the draw exactly uniform for every range.
    const uint32_t span = static_cast<uint32_t>(range);
    const uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    uint32_t value;
    do
        value = static_cast<uint32_t>(generator());
    while (value >= limit);
    return static_cast<int32_t>(value % span);
}

double RandomReal()
{
    std::lock_guard<std::mutex> hold(generatorLock);
    return static_cast<double>(generator()) / 4294967296.0;
}

void RandSeed(uint32_t seed)
{
    std::lock_guard<std::mutex> hold(generatorLock);
    generator.seed(seed);
}

void RandomizeFromTicks()
{
    RandSeed(GetTickCount());
}
