// Milliseconds of the steady clock: for pauses and frame times, which must
// not jump when the wall clock is set.
#pragma once

#include <chrono>
#include <cstdint>

namespace mv {

inline int64_t SteadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace mv
