/*
 * One Mersenne Twister, seeded 0 until RandSeed is called, serves every draw under one mutex.
 * While a script is set, NextOutput cycles through it instead, and Random maps each output into
 * range by rejection and then modulo.
 */
#include "app/random.h"

#include "platform/wince/tick_count.h"

#include <mutex>
#include <random>
#include <utility>

namespace {

std::mutex generatorLock;
std::mt19937 generator{0};
std::vector<uint32_t> script;
std::size_t scriptTaken = 0;

// One 32-bit output; the caller holds the lock.
uint32_t NextOutput()
{
    if (script.empty())
        return static_cast<uint32_t>(generator());
    return script[scriptTaken++ % script.size()];
}

} // namespace

int32_t Random(int32_t range)
{
    if (range <= 0)
        return 0;
    std::lock_guard<std::mutex> hold(generatorLock);
    // Rejection keeps the draw exactly uniform for every range.
    const uint32_t span = static_cast<uint32_t>(range);
    // Outputs at or above the largest multiple of span are redrawn: span 10 gives a limit of
    // 4294967290, so six of the 2^32 outputs are skipped.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    uint32_t value;
    do
        value = NextOutput();
    while (value >= limit);
    return static_cast<int32_t>(value % span);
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

void UseScriptedDraws(std::vector<uint32_t> values)
{
    std::lock_guard<std::mutex> hold(generatorLock);
    script = std::move(values);
    scriptTaken = 0;
}

std::size_t ScriptedDrawsTaken()
{
    std::lock_guard<std::mutex> hold(generatorLock);
    return scriptTaken;
}
