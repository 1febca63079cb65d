#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Minimum of the last `window` values pushed, by a monotonic queue: along the
// queue the values strictly increase from the head (the minimum) to the back,
// and their sample numbers increase. Every value enters and leaves once, so a
// push costs amortised constant time.
class SlidingMinimum
{
public:
    // Sizes the rings for windowLength values (at least 1) and empties the queue.
    void prepare (int windowLength);

    // Empties the queue; the rings keep their length.
    void reset() noexcept
    {
        head = 0;
        size = 0;
        counter = 0;
    }

    // Pushes x and returns the minimum of the window, never above 1.0.
    double push (double x) noexcept;

    // Pushes in[0 .. n - 1] in turn, writing what each push() would return to
    // out[i], and leaves the same queue behind. Works a span of values at a
    // time without a branch per value (out must not overlap in).
    void pushBlock (const double* in, double* out, int n) noexcept;

private:
    static constexpr int maxSpan = 128;
    void pushSpan (const double* in, double* out, int n) noexcept;

    std::vector<int64_t> sampleIndices;
    std::vector<double> values;
    int32_t window = 1;
    int32_t head = 0;
    int32_t size = 0;
    int64_t counter = 0;
};
