/*
 * Reads a capture from either two whole arrays or two rows of chunk pointers. span() maps a
 * position to channel pointers and to the length that lies together in memory from there. copy()
 * and peak() walk a range piece by piece through span(), so they never cross a chunk edge.
 */
#include "learn/CaptureView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CaptureView::CaptureView (const float* left, const float* right) noexcept
    : wholeLeft (left), wholeRight (right)
{
}

CaptureView::CaptureView (const float* const* leftRow, const float* const* rightRow, int chunkShift) noexcept
    : leftChunks (leftRow), rightChunks (rightRow), shift (chunkShift)
{
}

std::int64_t CaptureView::span (std::int64_t position, std::int64_t wanted, const float*& left,
                                const float*& right) const noexcept
{
    // With whole arrays, every request is one contiguous piece.
    if (leftChunks == nullptr)
    {
        left = wholeLeft + position;
        right = wholeRight + position;
        return wanted;
    }

    const auto chunk = (std::size_t) (position >> shift);
    // With shift 17, position 131075 lies in chunk 1 at offset 3, and up to 131069 samples follow
    // it in that chunk.
    const std::int64_t offset = position & ((std::int64_t (1) << shift) - 1);
    left = leftChunks[chunk] + offset;
    right = rightChunks[chunk] + offset;
    return std::min (wanted, (std::int64_t (1) << shift) - offset);
}

void CaptureView::copy (std::int64_t position, std::int64_t n, float* left, float* right) const noexcept
{
    while (n > 0)
    {
        const float* l = nullptr;
        const float* r = nullptr;
        // The offset is always smaller than the chunk length, so piece is at least 1 and the loop
        // ends.
        const std::int64_t piece = span (position, n, l, r);
        std::memcpy (left, l, (std::size_t) piece * sizeof (float));
        std::memcpy (right, r, (std::size_t) piece * sizeof (float));
        left += piece;
        right += piece;
        position += piece;
        n -= piece;
    }
}

float CaptureView::peak (std::int64_t begin, std::int64_t end) const noexcept
{
    // Starting at 0 makes an empty range (begin >= end) return 0.
    float result = 0.0f;
    while (begin < end)
    {
        const float* l = nullptr;
        const float* r = nullptr;
        const std::int64_t piece = span (begin, end - begin, l, r);
        for (std::int64_t i = 0; i < piece; ++i)
            result = std::max (result, std::max (std::fabs (l[i]), std::fabs (r[i])));
        begin += piece;
    }
    return result;
}
