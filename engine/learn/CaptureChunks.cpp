#include "CaptureChunks.h"

#include "FiniteSamples.h"

#include <algorithm>

namespace
{
std::size_t bytesOf (const std::vector<float>& v) noexcept { return v.capacity() * sizeof (float); }
} // namespace

CaptureChunks::CaptureChunks (std::size_t capacity)
    : fullCapacity (capacity),
      chunks ((capacity + chunkSamples - 1) / chunkSamples),
      limit (capacity)
{
    bytes = chunks.capacity() * sizeof (Chunk);
}

std::size_t CaptureChunks::chunkLength (std::size_t index) const noexcept
{
    return std::min (chunkSamples, fullCapacity - index * chunkSamples);
}

std::size_t CaptureChunks::preparedSamples() const noexcept
{
    return std::min (readyChunks.load() * chunkSamples, fullCapacity);
}

void CaptureChunks::prepareThrough (std::size_t samples, const LearnEnvironment& environment)
{
    const auto wanted = std::min (samples, fullCapacity);
    for (auto k = readyChunks.load(); k * chunkSamples < wanted; ++k)
    {
        Chunk& chunk = chunks[k];
        const auto n = chunkLength (k);
        // Zeroed, not merely reserved: the pages are there before the writer comes.
        resizeCaptureChannel (environment, chunk.left, n);
        bytes += bytesOf (chunk.left);
        resizeCaptureChannel (environment, chunk.right, n);
        bytes += bytesOf (chunk.right);
        readyChunks.store (k + 1); // publishes the chunk's memory to the writer
    }
}

void CaptureChunks::endAtPrepared() noexcept
{
    limit.store (std::min (limit.load(), preparedSamples()));
}

bool CaptureChunks::store (std::size_t position, const float* left, const float* right, std::size_t n) noexcept
{
    if (n > preparedSamples() || position > preparedSamples() - n)
        return false;

    while (n > 0)
    {
        Chunk& chunk = chunks[position >> chunkShift];
        const auto offset = position & (chunkSamples - 1);
        const auto piece = std::min (n, chunkSamples - offset);
        // The input rule (FiniteSamples.h): what is not playable is captured as 0.
        finitesamples::copySilencingUnplayable (left, chunk.left.data() + offset, (int) piece);
        finitesamples::copySilencingUnplayable (right, chunk.right.data() + offset, (int) piece);
        left += piece;
        right += piece;
        position += piece;
        n -= piece;
    }
    return true;
}

void CaptureChunks::makeContiguous (std::size_t count)
{
    count = std::min (count, preparedSamples());
    const auto used = (count + chunkSamples - 1) / chunkSamples;

    // The lead beyond the last captured sample goes first, so that it is not
    // held together with the copy.
    for (auto k = used; k < chunks.size(); ++k)
        freeChunk (chunks[k]);

    contiguousLeft.reserve (count);
    bytes += bytesOf (contiguousLeft);
    contiguousRight.reserve (count);
    bytes += bytesOf (contiguousRight);

    for (std::size_t k = 0; k < used; ++k)
    {
        Chunk& chunk = chunks[k];
        const auto piece = (std::ptrdiff_t) std::min (chunkSamples, count - k * chunkSamples);
        contiguousLeft.insert (contiguousLeft.end(), chunk.left.begin(), chunk.left.begin() + piece);
        contiguousRight.insert (contiguousRight.end(), chunk.right.begin(), chunk.right.begin() + piece);
        freeChunk (chunk);
    }
    readyChunks.store (0);
    limit.store (0);
}

void CaptureChunks::freeChunk (Chunk& chunk) noexcept
{
    bytes -= bytesOf (chunk.left) + bytesOf (chunk.right);
    std::vector<float>().swap (chunk.left);
    std::vector<float>().swap (chunk.right);
}
