#pragma once

#include <cstdint>

// Read-only access to a capture's two channels where they lie: either one
// array per channel, or the capture's own row of equal chunks, so that the
// analysis never needs a second, contiguous copy of a long capture. It points
// at memory it does not own, and knows no length: its users stay within the
// captured count.
class CaptureView
{
public:
    CaptureView() = default;

    // One array per channel.
    CaptureView (const float* left, const float* right) noexcept;

    // Rows of chunk pointers, one per channel; chunk k holds the samples from
    // k << chunkShift on.
    CaptureView (const float* const* leftChunks, const float* const* rightChunks, int chunkShift) noexcept;

    // Copies n samples of each channel from `position` on to the two arrays.
    void copy (std::int64_t position, std::int64_t n, float* left, float* right) const noexcept;

    // The largest magnitude on either channel over the samples begin to end
    // (excluded); 0 when there are none.
    float peak (std::int64_t begin, std::int64_t end) const noexcept;

    // The two channels from `position` on, and how many samples from there lie
    // together in memory (no more than `wanted`).
    std::int64_t span (std::int64_t position, std::int64_t wanted, const float*& left, const float*& right) const noexcept;

private:
    const float* wholeLeft = nullptr;
    const float* wholeRight = nullptr;
    const float* const* leftChunks = nullptr; // null: the whole arrays above
    const float* const* rightChunks = nullptr;
    int shift = 0;
};
