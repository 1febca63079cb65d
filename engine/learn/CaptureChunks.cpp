/*
 * Keeps a capture's two channels in chunks of 2^17 samples. The constructor lays out a row for the
 * full capacity. prepareThrough() then allocates chunks in order and makes each one visible
 * through readyChunks. store() checks a write against the prepared room and copies it chunk by
 * chunk. view() hands out the row pointers, and releaseBeyond() frees the trailing chunks. bytes
 * tracks the row plus every allocated chunk.
 */
#include "learn/CaptureChunks.h"

#include "dsp/FiniteSamples.h"

#include <algorithm>

namespace
{
// Counts capacity, not size, because that is the memory actually held.
std::size_t bytesOf (const std::vector<float>& v) noexcept { return v.capacity() * sizeof (float); }
} // namespace

CaptureChunks::CaptureChunks (std::size_t capacity)
    : fullCapacity (capacity),
      chunks ((capacity + chunkSamples - 1) / chunkSamples),
      leftRow (chunks.size(), nullptr),
      rightRow (chunks.size(), nullptr),
      limit (capacity)
{
    bytes = chunks.capacity() * sizeof (Chunk) + (leftRow.capacity() + rightRow.capacity()) * sizeof (const float*);
}

std::size_t CaptureChunks::chunkLength (std::size_t index) const noexcept
{
    // This is valid only for an index below the chunk count; only the last chunk can be shorter.
    return std::min (chunkSamples, fullCapacity - index * chunkSamples);
}

std::size_t CaptureChunks::preparedSamples() const noexcept
{
    // Three ready chunks of a 300000-sample capture would give 393216, which is capped to 300000.
    return std::min (readyChunks.load() * chunkSamples, fullCapacity);
}

void CaptureChunks::prepareThrough (std::size_t samples, const LearnEnvironment& environment,
                                    const std::atomic<bool>* stop)
{
    const auto wanted = std::min (samples, fullCapacity);
    // The loop starts from readyChunks, so repeated calls only continue where the last one
    // stopped. Any wanted value from 1 up to chunkSamples prepares chunk 0.
    for (auto k = readyChunks.load(); k * chunkSamples < wanted; ++k)
    {
        if (stop != nullptr && stop->load())
            return;

        Chunk& chunk = chunks[k];
        const auto n = chunkLength (k);
        // Zeroed, not merely reserved: the pages are there before the writer comes.
        resizeCaptureChannel (environment, chunk.left, n);
        bytes += bytesOf (chunk.left);
        resizeCaptureChannel (environment, chunk.right, n);
        bytes += bytesOf (chunk.right);
        leftRow[k] = chunk.left.data();
        rightRow[k] = chunk.right.data();
        // The count is stored only after the vectors and pointers are in place, so a writer that
        // sees it finds memory behind it.
        readyChunks.store (k + 1); // publishes the chunk's memory to the writer
    }
}

void CaptureChunks::endAtPrepared() noexcept
{
    // The limit is only ever lowered.
    limit.store (std::min (limit.load(), preparedSamples()));
}

bool CaptureChunks::store (std::size_t position, const float* left, const float* right, std::size_t n) noexcept
{
    // Written this way so that position + n cannot overflow.
    if (n > preparedSamples() || position > preparedSamples() - n)
        return false;

    while (n > 0)
    {
        // The shift and the mask work because chunkSamples is a power of two. For example,
        // position 131070 with n = 5 stores 2 samples at the end of chunk 0 and 3 at the start of
        // chunk 1.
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

CaptureView CaptureChunks::view() const noexcept
{
    return CaptureView (leftRow.data(), rightRow.data(), chunkShift);
}

void CaptureChunks::releaseBeyond (std::size_t count) noexcept
{
    count = std::min (count, preparedSamples());
    // A count of 0 leaves no chunk in use, so every chunk is freed.
    const auto used = (count + chunkSamples - 1) / chunkSamples;
    for (auto k = used; k < chunks.size(); ++k)
    {
        freeChunk (chunks[k]);
        leftRow[k] = rightRow[k] = nullptr;
    }
    // Lowering both values makes store() refuse the freed room and makes capacity() report count.
    readyChunks.store (std::min (readyChunks.load(), used));
    limit.store (std::min (limit.load(), count));
}

void CaptureChunks::freeChunk (Chunk& chunk) noexcept
{
    bytes -= bytesOf (chunk.left) + bytesOf (chunk.right);
    // Swapping with an empty vector gives the capacity back; clear() would keep it.
    std::vector<float>().swap (chunk.left);
    std::vector<float>().swap (chunk.right);
}
