#include "dsp/SlidingMinimum.h"

#include "dsp/FastMath.h"

#include <limits>

void SlidingMinimum::prepare (int windowLength)
{
    window = windowLength < 1 ? 1 : windowLength;
    sampleIndices.assign ((std::size_t) window + 1, 0);
    values.assign ((std::size_t) window + 1, 1.0);
    reset();
}

double SlidingMinimum::push (double x) noexcept
{
    const int32_t n = window + 1;

    // Values not smaller than x can never be the minimum again.
    while (size > 0)
    {
        int32_t back = head + size - 1;
        if (back >= n)
            back -= n;
        if (! (values[(std::size_t) back] >= x))
            break;
        --size;
    }

    int32_t slot = head + size;
    if (slot >= n)
        slot -= n;
    sampleIndices[(std::size_t) slot] = counter;
    values[(std::size_t) slot] = x;
    ++size;

    // Drop what has slid out of the window; the value just pushed never does.
    while (sampleIndices[(std::size_t) head] <= counter - window)
    {
        head = (head + 1 == n) ? 0 : head + 1;
        --size;
    }

    ++counter;
    const double minimum = values[(std::size_t) head];
    return minimum < 1.0 ? minimum : 1.0;
}

void SlidingMinimum::pushBlock (const double* in, double* out, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        int span = n - done;
        span = span < window ? span : window;
        span = span < maxSpan ? span : maxSpan;
        pushSpan (in + done, out + done, span);
        done += span;
    }
}

// A span of at most `window` values: every window that ends inside the span
// is the part of the span up to its end plus the newest queued values, and the
// minimum of queued values from some sample number on is the first queued value
// from that number on (the values increase along the queue).
void SlidingMinimum::pushSpan (const double* in, double* out, int n) noexcept
{
    const int32_t slots = window + 1;
    int64_t* const indices = sampleIndices.data();
    double* const queued = values.data();
    auto slotOf = [slots] (int32_t s) { return s >= slots ? s - slots : s; };

    const int64_t first = counter; // sample number of in[0]
    constexpr double none = std::numeric_limits<double>::infinity();

    // Smallest queued value in the window that ends at in[i]: queued value k
    // is the first one in the window until the window start passes it.
    double queuedMinimum[maxSpan];
    {
        int i = 0;
        for (int32_t k = 0; k < size && i < n; ++k)
        {
            const int32_t s = slotOf (head + k);
            const int64_t leavesAt = indices[s] - first + window;
            const int end = leavesAt < n ? (int) leavesAt : n;
            const double v = queued[s];
            for (; i < end; ++i)
                queuedMinimum[i] = v;
        }
        for (; i < n; ++i)
            queuedMinimum[i] = none;
    }

    double prefix = none;
    for (int i = 0; i < n; ++i)
    {
        prefix = fastmath::minOf (in[i], prefix);
        out[i] = fastmath::minOf (fastmath::minOf (queuedMinimum[i], prefix), 1.0);
    }

    // The queue after the span: the queued values still in the window and
    // smaller than everything in the span, then the values of the span that
    // are smaller than everything after them, in order.
    const int64_t windowStart = first + n - window;
    while (size > 0 && indices[head] < windowStart)
    {
        head = (head + 1 == slots) ? 0 : head + 1;
        --size;
    }
    while (size > 0 && queued[slotOf (head + size - 1)] >= prefix)
        --size;

    int32_t kept[maxSpan];
    int32_t count = 0;
    double later = std::numeric_limits<double>::infinity();
    for (int i = n - 1; i >= 0; --i)
    {
        const double x = in[i];
        kept[count] = i;
        count += x < later ? 1 : 0;
        later = fastmath::minOf (x, later);
    }
    for (int j = count - 1; j >= 0; --j)
    {
        const int32_t s = slotOf (head + size);
        indices[s] = first + kept[j];
        queued[s] = in[kept[j]];
        ++size;
    }

    counter = first + n;
}
