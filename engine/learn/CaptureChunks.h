#pragma once

#include "learn/CaptureView.h"
#include "learn/LearnEnvironment.h"

#include <atomic>
#include <cstddef>
#include <vector>

// The capture's two channels as a row of fixed-size chunks. The row is laid
// out for the whole capacity when a capture starts (one small entry per
// chunk), but a chunk's memory is allocated, and zeroed so that its pages
// really exist, only when the preparer gets to it, a little ahead of the
// write position. A capture so holds what it has captured plus a bounded
// lead, not its whole capacity, and the audio thread writes only into memory
// that was made ready for it elsewhere.
//
// Threads: one preparer at a time (prepareThrough, endAtPrepared), one writer
// (store, on prepared chunks only); the sizes and the byte count may be read
// from anywhere. view, releaseBeyond and the destructor need the preparer and
// the writer to have stopped.
class CaptureChunks
{
public:
    // Samples per channel in a chunk: 2.7 s at 48 kHz, 0.34 s at 384 kHz. A
    // power of two, so that the writer finds a position's chunk by a shift.
    static constexpr int chunkShift = 17;
    static constexpr std::size_t chunkSamples = std::size_t (1) << chunkShift;

    // Lays out the row for `capacity` samples per channel, with no chunk
    // prepared yet. May throw std::bad_alloc.
    explicit CaptureChunks (std::size_t capacity);

    CaptureChunks (const CaptureChunks&) = delete;
    CaptureChunks& operator= (const CaptureChunks&) = delete;

    // Samples per channel the capture can hold: the capacity it was laid out
    // for, or where the prepared room ended once memory ran out.
    std::size_t capacity() const noexcept { return limit.load(); }

    // Samples per channel, from position 0, that store may write.
    std::size_t preparedSamples() const noexcept;

    // Bytes of memory held: the rows and the prepared chunks.
    std::size_t bytesHeld() const noexcept { return bytes.load(); }

    // Preparer: allocates and zeroes whole chunks in order until at least
    // `samples` per channel (at most the capacity) are prepared; each chunk is
    // handed to the writer as soon as it is ready. The channels are sized
    // through the environment's resizeCapture; std::bad_alloc passes on, and
    // the chunks prepared before it stay usable. A stop flag that is set ends
    // the work before the next chunk.
    void prepareThrough (std::size_t samples, const LearnEnvironment& environment,
                         const std::atomic<bool>* stop = nullptr);

    // Preparer: no more memory is to be had. The capture ends where the
    // prepared room ends, so that the writer finds it full, not unprepared.
    void endAtPrepared() noexcept;

    // Writer: copies n samples of each channel to `position` onwards, across
    // chunk boundaries, under the input rule (FiniteSamples.h). When any of them
    // lies beyond the prepared room, nothing is stored and the answer is
    // false. Never allocates, locks or waits.
    bool store (std::size_t position, const float* left, const float* right, std::size_t n) noexcept;

    // With the preparer and the writer stopped: the capture read where it
    // lies, chunk by chunk.
    CaptureView view() const noexcept;

    // With the preparer and the writer stopped: frees the prepared chunks
    // that hold nothing of the first `count` samples (the lead beyond the
    // last captured one).
    void releaseBeyond (std::size_t count) noexcept;

private:
    struct Chunk
    {
        std::vector<float> left, right;
    };

    std::size_t chunkLength (std::size_t index) const noexcept;
    void freeChunk (Chunk& chunk) noexcept;

    const std::size_t fullCapacity;
    std::vector<Chunk> chunks;                  // one entry per chunkSamples of the capacity
    std::vector<const float*> leftRow, rightRow; // each prepared chunk's memory, for view
    std::atomic<std::size_t> readyChunks { 0 }; // chunks below this one may be written
    std::atomic<std::size_t> limit;             // what capacity() answers
    std::atomic<std::size_t> bytes { 0 };
};
