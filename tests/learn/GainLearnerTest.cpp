#include "tests/support/BadSamples.h"
#include "tests/learn/LearnTestSupport.h"

#include "learn/GainLearner.h"
#include "learn/LearnSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace
{
// A capture rate low enough that 600 s fit in a test: 100 Hz gives 60000 samples.
constexpr double lowRate = 100.0;
constexpr int lowRateCapacity = 60000;

std::vector<float> ramp (int n, float start)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), start);
    return v;
}

void push (GainLearner& learner, const std::vector<float>& l, const std::vector<float>& r)
{
    learner.pushCaptureSamples (l.data(), r.data(), (int) l.size());
}

// Waits until memory is prepared for `samples` more samples (or up to the
// capacity); false after 30 s.
bool waitForPreparedRoom (const GainLearner& learner, int samples)
{
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;)
    {
        const auto wanted = std::min (learner.getCaptureCapacity(), (size_t) learner.getCapturedCount() + (size_t) samples);
        if (learner.getPreparedCount() >= wanted)
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (1ms);
    }
}

// Pushes as a host rendering far faster than real time does, in blocks of
// at most blockSize, each held back only until memory is prepared for it,
// so that nothing is left out.
void pushPrepared (GainLearner& learner, const float* l, const float* r, int n, int blockSize = 4096)
{
    for (int p = 0; p < n; p += blockSize)
    {
        const int block = std::min (blockSize, n - p);
        ASSERT_TRUE (waitForPreparedRoom (learner, block));
        learner.pushCaptureSamples (l + p, r + p, block);
    }
}

void pushPrepared (GainLearner& learner, const std::vector<float>& l, const std::vector<float>& r)
{
    pushPrepared (learner, l.data(), r.data(), (int) l.size());
}

constexpr size_t chunk = CaptureChunks::chunkSamples;

// A latch that the analysis waits on and the test opens.
struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false, entered = false;

    void enterAndWait (const std::atomic<bool>* alsoOpenOn = nullptr)
    {
        std::unique_lock<std::mutex> lock (m);
        entered = true;
        cv.notify_all();
        while (! open && ! (alsoOpenOn != nullptr && alsoOpenOn->load()))
            cv.wait_for (lock, 1ms);
    }
    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock (m);
        cv.wait_for (lock, 30s, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock (m);
        open = true;
        cv.notify_all();
    }
};

// A stage evaluator standing in for the simulation: the crossing at 3.33 dB,
// recording what the analysis handed to it.
struct FakeSearch
{
    std::mutex m;
    LearnInputs seen;
    std::vector<float> left, right; // the capture as the analysis got it
    Gate* gate = nullptr;
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> returned { false };

    LearnEnvironment environment()
    {
        LearnEnvironment env;
        env.hardwareThreads = [] { return 8u; };
        env.evaluateStage = [this] (const LearnInputs& in, std::vector<LearnCandidate>& stage)
        {
            {
                std::lock_guard<std::mutex> lock (m);
                seen = in;
                left.assign ((size_t) in.count, 0.0f);
                right.assign ((size_t) in.count, 0.0f);
                in.samples.copy (0, in.count, left.data(), right.data());
            }
            if (gate != nullptr)
            {
                gate->enterAndWait (in.cancelFlag);
                sawCancel = in.cancelFlag->load();
            }
            for (auto& c : stage)
            {
                c.valid = true;
                c.difference = c.gainDb - 3.33;
                c.integratedLufs = in.target + c.difference;
                c.gainReductionDb = 1.5;
            }
            returned = true;
        };
        return env;
    }
};

// Collects the completion callback.
struct Completion
{
    std::promise<std::thread::id> promise;
    std::future<std::thread::id> future = promise.get_future();
    std::atomic<int> calls { 0 };

    std::function<void()> callback()
    {
        return [this]
        {
            if (calls++ == 0)
                promise.set_value (std::this_thread::get_id());
        };
    }
    bool arrived (std::chrono::seconds timeout = 60s) { return future.wait_for (timeout) == std::future_status::ready; }
};

void expectCaptureReleased (const GainLearner& learner)
{
    EXPECT_EQ (learner.getCaptureBytes(), 0u);
    EXPECT_EQ (learner.getCapturedCount(), 0);
}

// Ends the capture and waits for the outcome.
LearnResult finishAndWait (GainLearner& learner)
{
    Completion done;
    learner.finishCapture ({}, done.callback());
    EXPECT_TRUE (done.arrived());
    return learner.readLearnResult();
}

void expectUnchangedDefaultResult (const GainLearner& learner)
{
    const auto r = learner.readLearnResult();
    EXPECT_EQ (r.status, LearnStatus::idle);
    EXPECT_EQ (r.gainDb, 0.0f);
    EXPECT_EQ (r.integratedLufs, -100.0);
    EXPECT_EQ (r.gainReductionDb, 0.0);
    EXPECT_FALSE (r.captureFull);
    EXPECT_TRUE (r.master);
}
} // namespace

TEST (GainLearner, StartsIdleWithNoCaptureAndTheDefaultResult)
{
    GainLearner learner;
    EXPECT_EQ (learner.getState(), LearnStatus::idle);
    EXPECT_EQ (learner.getCaptureBytes(), 0u);
    expectUnchangedDefaultResult (learner);

    // Nothing is stored outside a capture.
    const auto block = ramp (64, 1.0f);
    push (learner, block, block);
    EXPECT_EQ (learner.getCapturedCount(), 0);
}

// The capture holds ceil(rate x 600) samples per channel (at 441 Hz: two
// whole chunks and a short last one): a push beyond that stores what fits.
TEST (GainLearner, CaptureHoldsSixHundredSecondsAtTheGivenRate)
{
    struct Row { double rate; int capacity; };
    const Row rows[] = { { lowRate, lowRateCapacity }, { 10.001, 6001 }, { 441.0, 264600 } };
    GainLearner learner;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        learner.startCapture (row.rate);
        EXPECT_EQ (learner.getState(), LearnStatus::capturing);
        EXPECT_EQ (learner.getCapturedCount(), 0);
        EXPECT_EQ (learner.getCaptureCapacity(), (size_t) row.capacity);
        const auto block = ramp (row.capacity - 1, 1.0f);
        pushPrepared (learner, block, block);
        EXPECT_EQ (learner.getCapturedCount(), row.capacity - 1);
        pushPrepared (learner, block, block);
        EXPECT_EQ (learner.getCapturedCount(), row.capacity);
        EXPECT_EQ (learner.getDroppedCount(), 0);
        EXPECT_GE (learner.getCaptureBytes(), 2 * sizeof (float) * (size_t) row.capacity);
    }

    // A rate that is not a positive number counts as 44100.
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        learner.startCapture (rate);
        EXPECT_EQ (learner.getCaptureCapacity(), 26460000u) << rate;
    }
}

// A press prepares two chunks and returns, at any rate; from then on the
// capture holds what it has captured plus a bounded lead: 10 s captured at
// 192 kHz hold about 20 MB, not the 921 MB of 600 s.
TEST (GainLearner, CaptureMemoryFollowsWhatWasCaptured)
{
    const double rates[] = { 48000.0, 192000.0, 384000.0 };
    const auto left = ramp (512, 0.0f), right = ramp (512, 1.0f);
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        const auto capacity = (size_t) std::ceil (rate * maxCaptureSeconds);
        const auto lead = std::max (2 * chunk, (size_t) std::ceil (rate * captureLeadSeconds));
        const auto row = (capacity / chunk + 1) * 64; // the table of chunks, generously
        const auto bytesFor = [] (size_t samples) { return 2 * sizeof (float) * samples; };

        GainLearner learner;
        learner.startCapture (rate);
        ASSERT_EQ (learner.getState(), LearnStatus::capturing);
        EXPECT_EQ (learner.getCaptureCapacity(), capacity);
        EXPECT_GE (learner.getPreparedCount(), 2 * chunk);
        EXPECT_LE (learner.getCaptureBytes(), bytesFor (lead + chunk) + row);

        // The preparer fills the lead, and no more.
        ASSERT_TRUE (waitForPreparedRoom (learner, (int) lead));
        std::this_thread::sleep_for (10 * captureCheckInterval);
        EXPECT_LE (learner.getPreparedCount(), lead + chunk);

        const int tenSeconds = (int) (rate * 10.0);
        for (int p = 0; p < tenSeconds; p += 512)
        {
            ASSERT_TRUE (waitForPreparedRoom (learner, 512));
            learner.pushCaptureSamples (left.data(), right.data(), 512);
        }
        const auto captured = (size_t) learner.getCapturedCount();
        EXPECT_GE (captured, (size_t) tenSeconds);
        EXPECT_EQ (learner.getDroppedCount(), 0);
        EXPECT_GE (learner.getCaptureBytes(), bytesFor (captured));
        EXPECT_LE (learner.getCaptureBytes(), bytesFor (captured + lead + chunk) + row);
    }
}

// Blocks of odd lengths across several chunk boundaries reach the analysis
// exactly as they were pushed, each channel in its own order.
TEST (GainLearner, CaptureAcrossChunksHoldsExactlyWhatWasPushed)
{
    FakeSearch search;
    GainLearner learner (search.environment());
    learner.startCapture (48000.0);

    const int total = (int) (4.5 * (double) chunk);
    const auto left = ramp (total, 1.0f), right = ramp (total, -(float) total);
    const int sizes[] = { 1, 511, 4097, 100003, 480, (int) chunk, 7 };
    for (int p = 0, i = 0; p < total; ++i)
    {
        const int n = std::min (sizes[i % 7], total - p);
        ASSERT_TRUE (waitForPreparedRoom (learner, n));
        learner.pushCaptureSamples (left.data() + p, right.data() + p, n);
        p += n;
    }
    EXPECT_EQ (learner.getCapturedCount(), total);
    EXPECT_EQ (learner.getDroppedCount(), 0);

    EXPECT_FALSE (finishAndWait (learner).captureFull);
    std::lock_guard<std::mutex> lock (search.m);
    EXPECT_EQ (search.seen.count, total);
    EXPECT_TRUE (search.left == left);
    EXPECT_TRUE (search.right == right);
}

// A block that reaches beyond the prepared memory (the preparer held up
// here in its first allocation) is left out and counted, not waited for and
// not stored later; the capture goes on once memory is there again.
TEST (GainLearner, BlockBeyondThePreparedMemoryIsLeftOut)
{
    Gate allocating;
    std::atomic<int> resizes { 0 };
    FakeSearch search;
    auto env = search.environment();
    env.resizeCapture = [&] (std::vector<float>& v, size_t n)
    {
        if (resizes++ >= 4) // the first two chunks come from the press itself
            allocating.enterAndWait();
        v.resize (n, 0.0f);
    };
    GainLearner learner (env);
    struct OpenAtEnd { Gate& gate; ~OpenAtEnd() { gate.release(); } } openAtEnd { allocating }; // before the learner goes

    learner.startCapture (48000.0);
    const int firstLength = (int) (2 * chunk) - 100;
    const auto first = ramp (firstLength, 0.0f), beyond = ramp (480, 5.0e5f), last = ramp (100, 7.0e5f);
    push (learner, first, first);
    allocating.waitUntilEntered(); // the lead now reaches beyond the first two chunks
    ASSERT_EQ (learner.getPreparedCount(), 2 * chunk);

    push (learner, beyond, beyond); // 380 samples too many
    EXPECT_EQ (learner.getCapturedCount(), firstLength);
    EXPECT_EQ (learner.getDroppedCount(), 480);
    push (learner, last, last);     // fits exactly
    EXPECT_EQ (learner.getCapturedCount(), (int) (2 * chunk));

    allocating.release();
    pushPrepared (learner, beyond, beyond);
    EXPECT_EQ (learner.getDroppedCount(), 480);
    EXPECT_EQ (learner.getState(), LearnStatus::capturing);

    // The result says that the song it was learned from has a gap.
    const auto outcome = finishAndWait (learner);
    EXPECT_FALSE (outcome.captureFull);
    EXPECT_EQ (outcome.droppedSamples, 480);
    auto expected = first;
    expected.insert (expected.end(), last.begin(), last.end());
    expected.insert (expected.end(), beyond.begin(), beyond.end());
    std::lock_guard<std::mutex> lock (search.m);
    EXPECT_TRUE (search.left == expected);
}

// Offline (a host rendering with no deadline), the same block waits for the
// preparer instead: nothing is left out, and the next capture starts with no
// gap counted.
TEST (GainLearner, OfflineBlockBeyondThePreparedMemoryWaitsForIt)
{
    Gate allocating;
    std::atomic<int> resizes { 0 };
    FakeSearch search;
    auto env = search.environment();
    env.resizeCapture = [&] (std::vector<float>& v, size_t n)
    {
        if (resizes++ >= 4) // the first two chunks come from the press itself
            allocating.enterAndWait();
        v.resize (n, 0.0f);
    };
    GainLearner learner (env);
    struct OpenAtEnd { Gate& gate; ~OpenAtEnd() { gate.release(); } } openAtEnd { allocating };

    learner.startCapture (48000.0);
    const int firstLength = (int) (2 * chunk) - 100;
    const auto first = ramp (firstLength, 0.0f), beyond = ramp (480, 1.0e6f);
    learner.pushCaptureSamples (first.data(), first.data(), firstLength, true);
    allocating.waitUntilEntered();

    auto pushed = std::async (std::launch::async, [&]
    {
        learner.pushCaptureSamples (beyond.data(), beyond.data(), (int) beyond.size(), true);
    });
    EXPECT_EQ (pushed.wait_for (100ms), std::future_status::timeout) << "the block did not wait for its memory";
    EXPECT_EQ (learner.getCapturedCount(), firstLength);
    allocating.release();
    ASSERT_EQ (pushed.wait_for (30s), std::future_status::ready);
    EXPECT_EQ (learner.getCapturedCount(), firstLength + 480);
    EXPECT_EQ (learner.getDroppedCount(), 0);

    const auto outcome = finishAndWait (learner);
    EXPECT_EQ (outcome.droppedSamples, 0);
    auto expected = first;
    expected.insert (expected.end(), beyond.begin(), beyond.end());
    std::lock_guard<std::mutex> lock (search.m);
    EXPECT_TRUE (search.left == expected);
}

// When memory runs out during a capture, the capture is full where its
// prepared memory ends: the samples beyond are dropped as beyond 600 s are.
TEST (GainLearner, MemoryRunningOutDuringACaptureMakesItFull)
{
    std::atomic<int> resizes { 0 };
    FakeSearch search;
    auto env = search.environment();
    env.resizeCapture = [&] (std::vector<float>& v, size_t n)
    {
        if (resizes++ >= 4)
            throw std::bad_alloc();
        v.resize (n, 0.0f);
    };
    GainLearner learner (env);
    learner.startCapture (48000.0);
    const auto block = ramp ((int) chunk - 10, 1.0f), tail = ramp (480, -1.0f);
    push (learner, block, block); // the lead now reaches beyond the first two chunks
    for (int i = 0; i < 30000 && learner.getCaptureCapacity() > 2 * chunk; ++i)
        std::this_thread::sleep_for (1ms);
    ASSERT_EQ (learner.getCaptureCapacity(), 2 * chunk);

    push (learner, block, block);
    push (learner, tail, tail); // 20 fit
    EXPECT_EQ (learner.getCapturedCount(), (int) (2 * chunk));
    EXPECT_EQ (learner.getDroppedCount(), 0);
    EXPECT_EQ (learner.getState(), LearnStatus::capturing);

    EXPECT_TRUE (finishAndWait (learner).captureFull);
    std::lock_guard<std::mutex> lock (search.m);
    ASSERT_EQ (search.left.size(), 2 * chunk);
    EXPECT_EQ (search.left.back(), tail[19]);
}

TEST (GainLearner, FullCaptureKeepsTheFirstSamplesAndRestartsFromZero)
{
    FakeSearch search;
    GainLearner learner (search.environment());
    learner.startCapture (lowRate);

    const auto left = ramp (25000, 0.0f), right = ramp (25000, 100000.0f);
    push (learner, left, right);
    push (learner, left, right);
    EXPECT_EQ (learner.getCapturedCount(), 50000);

    push (learner, left, right); // 10000 fit, 15000 are dropped
    EXPECT_EQ (learner.getCapturedCount(), lowRateCapacity);
    EXPECT_EQ (learner.getState(), LearnStatus::capturing); // a full capture keeps capturing
    push (learner, right, left); // no room at all
    EXPECT_EQ (learner.getCapturedCount(), lowRateCapacity);

    EXPECT_TRUE (finishAndWait (learner).captureFull);
    {
        std::lock_guard<std::mutex> lock (search.m);
        ASSERT_EQ (search.left.size(), (size_t) lowRateCapacity);
        EXPECT_EQ (search.left[0], left[0]);
        EXPECT_EQ (search.left[25000], left[0]);
        EXPECT_EQ (search.left[lowRateCapacity - 1], left[9999]);
        EXPECT_EQ (search.right[lowRateCapacity - 1], right[9999]);
    }

    // A new capture starts from 0 samples with the full flag cleared; one
    // started during a capture too.
    learner.startCapture (lowRate);
    push (learner, left, left);
    learner.startCapture (lowRate);
    EXPECT_EQ (learner.getState(), LearnStatus::capturing);
    EXPECT_EQ (learner.getCapturedCount(), 0);
    push (learner, right, left);
    EXPECT_EQ (learner.getCapturedCount(), 25000);
    EXPECT_FALSE (finishAndWait (learner).captureFull);
    {
        std::lock_guard<std::mutex> lock (search.m);
        ASSERT_EQ (search.left.size(), 25000u);
        EXPECT_EQ (search.left[0], right[0]);
        EXPECT_EQ (search.right[0], left[0]);
    }
}

// While another thread holds the capture lock (here by asking for the
// capture's size over and over), a push skips its block rather than wait:
// every sample pushed is either stored, in order, or counted as left out.
TEST (GainLearner, BusyCaptureLockMakesTheBlockSkipNotWait)
{
    FakeSearch search;
    GainLearner learner (search.environment());
    std::atomic<bool> holding { false }, stop { false };
    std::thread holder ([&]
    {
        holding = true;
        while (! stop)
            (void) learner.getCaptureBytes();
    });
    while (! holding)
        std::this_thread::yield();

    // Until a block was skipped; a capture that fills first starts again.
    int pushed = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (learner.getDroppedCount() == 0 && std::chrono::steady_clock::now() < until)
    {
        learner.startCapture (lowRate); // 60000 samples, all prepared at once
        for (pushed = 0; pushed < lowRateCapacity && learner.getDroppedCount() == 0; ++pushed)
        {
            const float value = (float) pushed;
            learner.pushCaptureSamples (&value, &value, 1);
        }
    }
    stop = true;
    holder.join();

    EXPECT_GT (learner.getDroppedCount(), 0);
    EXPECT_EQ (learner.getCapturedCount() + learner.getDroppedCount(), pushed);
    finishAndWait (learner);
    std::lock_guard<std::mutex> lock (search.m);
    EXPECT_EQ (search.left.size(), (size_t) pushed - 1);
    EXPECT_TRUE (std::is_sorted (search.left.begin(), search.left.end()));
    EXPECT_TRUE (std::adjacent_find (search.left.begin(), search.left.end()) == search.left.end());
}

TEST (GainLearner, AnalysisPublishesTheResultFreesTheCaptureAndCallsBack)
{
    FakeSearch search;
    GainLearner learner (search.environment());
    learner.startCapture (lowRate);
    const auto left = ramp (40000, 1.0f), right = ramp (40000, -1.0f);
    push (learner, left, right);
    push (learner, left, right); // overflows: full

    LearnSettings settings;
    settings.master = false;
    settings.targetGr = 4.0f;
    Completion done;
    learner.finishCapture (settings, done.callback());
    ASSERT_TRUE (done.arrived());
    EXPECT_NE (done.future.get(), std::this_thread::get_id()); // on the analysis thread

    // The final state is set before the callback, after the result.
    EXPECT_EQ (learner.getState(), LearnStatus::learned);
    const auto r = learner.readLearnResult();
    EXPECT_EQ (r.status, LearnStatus::learned);
    EXPECT_EQ (r.gainDb, 3.3f);
    EXPECT_NEAR (r.integratedLufs, 4.0 + 3.3 - 3.33, 1e-9);
    EXPECT_EQ (r.gainReductionDb, 1.5);
    EXPECT_TRUE (r.captureFull);
    EXPECT_FALSE (r.master);
    expectCaptureReleased (learner);

    {
        std::lock_guard<std::mutex> lock (search.m);
        EXPECT_EQ (search.seen.count, lowRateCapacity);
        EXPECT_EQ (search.seen.sampleRate, lowRate);
        EXPECT_EQ (search.seen.target, 4.0);
        EXPECT_NE (search.seen.cancelFlag, nullptr); // the learner's own: see the destruction test
        ASSERT_EQ (search.left.size(), (size_t) lowRateCapacity);
        EXPECT_EQ (std::vector<float> (search.left.begin(), search.left.begin() + 3), (std::vector<float> { 1.0f, 2.0f, 3.0f }));
        EXPECT_EQ (search.right[39999], -1.0f + 39999.0f);
    }

    // The next capture keeps the old result readable.
    learner.startCapture (lowRate);
    EXPECT_EQ (learner.getState(), LearnStatus::capturing);
    EXPECT_EQ (learner.readLearnResult().gainDb, 3.3f);
    EXPECT_EQ (done.calls.load(), 1);
}

TEST (GainLearner, StartAndFinishAreRefusedWhileAnalysing)
{
    Gate gate;
    FakeSearch search;
    search.gate = &gate;
    GainLearner learner (search.environment());

    Completion ignored;
    learner.finishCapture ({}, ignored.callback()); // not capturing: nothing happens
    EXPECT_EQ (learner.getState(), LearnStatus::idle);

    learner.startCapture (lowRate);
    const auto block = ramp (1000, 1.0f);
    push (learner, block, block);

    Completion done, second;
    learner.finishCapture ({}, done.callback());
    gate.waitUntilEntered();
    EXPECT_EQ (learner.getState(), LearnStatus::analysing);
    const auto bytesWhileAnalysing = learner.getCaptureBytes();

    learner.startCapture (48000.0);          // refused
    learner.finishCapture ({}, second.callback()); // refused, callback dropped
    push (learner, block, block);           // not capturing: nothing stored
    EXPECT_EQ (learner.getState(), LearnStatus::analysing);
    EXPECT_EQ (learner.getCaptureBytes(), bytesWhileAnalysing) << "no capture at 48 kHz was allocated";
    EXPECT_EQ (learner.getCapturedCount(), 1000);

    gate.release();
    ASSERT_TRUE (done.arrived());
    EXPECT_EQ (learner.getState(), LearnStatus::learned);
    {
        std::lock_guard<std::mutex> lock (search.m);
        EXPECT_EQ (search.seen.sampleRate, lowRate);
        EXPECT_EQ (search.seen.count, 1000);
    }
    EXPECT_EQ (second.calls.load(), 0);
    EXPECT_EQ (ignored.calls.load(), 0);
    EXPECT_EQ (done.calls.load(), 1);
}

TEST (GainLearner, DestructionDuringAnalysisCancelsAndJoinsWithoutCallback)
{
    Gate gate; // never opened: only the cancel flag lets the search go on
    FakeSearch search;
    search.gate = &gate;
    Completion done;
    {
        auto learner = std::make_unique<GainLearner> (search.environment());
        learner->startCapture (lowRate);
        const auto block = ramp (1000, 1.0f);
        push (*learner, block, block);
        learner->finishCapture ({}, done.callback());
        gate.waitUntilEntered();
        learner.reset();
    }
    EXPECT_TRUE (search.sawCancel.load());
    EXPECT_TRUE (search.returned.load()); // the analysis ended before the destructor did
    EXPECT_FALSE (done.arrived (0s));
    EXPECT_EQ (done.calls.load(), 0);
}

// An instance closed right after a long capture ends: the analysis has just
// taken the capture over, and the host's message thread waits neither for a
// step of it that ignores the cancel nor for the capture's memory to go back.
// (The bound is far above what this takes, for a loaded machine; the time in
// each LEARN state, at 384 kHz, is a bench figure.)
TEST (GainLearner, ReleaseReturnsWhileALongCaptureIsAnalysed)
{
    constexpr double rate = 48000.0;
    const auto song = musicCapture (30.0, rate);
    std::vector<double> releaseMs;
    for (const int waitMs : { 0, 30 }) // as the analysis starts, and a little into it
    {
        auto learner = std::make_unique<GainLearner>();
        learner->startCapture (rate);
        const int capacity = (int) learner->getCaptureCapacity();
        for (int p = 0; p < capacity; p += song.count())
            pushPrepared (*learner, song.l(), song.r(), std::min (song.count(), capacity - p));
        ASSERT_EQ (learner->getCapturedCount(), capacity);

        Completion done;
        learner->finishCapture ({}, done.callback());
        std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        ASSERT_EQ (learner->getState(), LearnStatus::analysing);
        const auto started = std::chrono::steady_clock::now();
        learner.reset();
        releaseMs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
        EXPECT_EQ (done.calls.load(), 0);
    }
    for (const double ms : releaseMs)
        EXPECT_LT (ms, 250.0);
}

TEST (GainLearner, CaptureThatCannotBeAllocatedGoesBackToIdle)
{
    struct Row
    {
        const char* name;
        double rate;
        int failOnResize;        // 0: first resize (left of the first chunk), 1: its right, 2: the next chunk's left...; -1: never
        bool restartWhileCapturing;
        size_t requested;        // samples per channel of the chunk asked for, 0: none
    };
    const Row rows[] = {
        { "left channel", lowRate, 0, false, (size_t) lowRateCapacity },
        { "right channel", lowRate, 1, false, (size_t) lowRateCapacity },
        { "second chunk", 48000.0, 2, false, chunk },
        { "right channel of the second chunk", 48000.0, 3, false, chunk },
        { "restart at another rate", 2 * lowRate, 0, true, 2 * (size_t) lowRateCapacity },
        { "too long for the sample count", 1.0e7, -1, false, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        bool failing = false;
        int resizes = 0;
        size_t requested = 0;
        LearnEnvironment env;
        env.resizeCapture = [&] (std::vector<float>& v, size_t n)
        {
            if (failing && resizes++ == row.failOnResize)
            {
                requested = n;
                throw std::bad_alloc();
            }
            v.resize (n, 0.0f);
        };
        GainLearner learner (env);

        if (row.restartWhileCapturing)
        {
            learner.startCapture (lowRate);
            const auto block = ramp (500, 1.0f);
            push (learner, block, block);
            ASSERT_EQ (learner.getCapturedCount(), 500);
        }

        failing = true;
        learner.startCapture (row.rate);
        EXPECT_EQ (learner.getState(), LearnStatus::idle);
        EXPECT_EQ (requested, row.requested);
        expectCaptureReleased (learner);
        expectUnchangedDefaultResult (learner);

        const auto block = ramp (64, 1.0f);
        push (learner, block, block);
        EXPECT_EQ (learner.getCapturedCount(), 0);

        // Nothing is stuck: the next start works.
        failing = false;
        learner.startCapture (lowRate);
        EXPECT_EQ (learner.getState(), LearnStatus::capturing);
        EXPECT_GE (learner.getCaptureBytes(), 2 * sizeof (float) * (size_t) lowRateCapacity);
    }
}

TEST (GainLearner, AnalysisThreadThatCannotStartPublishesNoSignal)
{
    bool failing = true;
    FakeSearch search;
    auto env = search.environment();
    env.startThread = [&failing] (std::function<void()> task)
    {
        if (failing)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (task));
    };
    GainLearner learner (env);
    learner.startCapture (lowRate);
    const auto block = ramp (lowRateCapacity + 1, 1.0f);
    push (learner, block, block);

    LearnSettings settings;
    settings.master = false;
    Completion done;
    learner.finishCapture (settings, done.callback());

    EXPECT_EQ (learner.getState(), LearnStatus::noSignal);
    ASSERT_TRUE (done.arrived (0s));
    EXPECT_EQ (done.future.get(), std::this_thread::get_id());
    const auto r = learner.readLearnResult();
    EXPECT_EQ (r.status, LearnStatus::noSignal);
    EXPECT_EQ (r.gainDb, 0.0f);
    EXPECT_EQ (r.integratedLufs, -100.0);
    EXPECT_TRUE (r.captureFull);
    EXPECT_FALSE (r.master);
    expectCaptureReleased (learner);

    failing = false;
    learner.startCapture (lowRate);
    push (learner, block, block);
    Completion again;
    learner.finishCapture (settings, again.callback());
    ASSERT_TRUE (again.arrived());
    EXPECT_EQ (learner.readLearnResult().status, LearnStatus::learned);
}

// Whoever feeds the capture, a sample that is not finite is captured as 0:
// the analysis gets the song with silence in its place.
TEST (GainLearner, CapturesNonFiniteSamplesAsSilence)
{
    constexpr int block = 512;
    for (const auto& c : badsamples::cases())
    {
        SCOPED_TRACE (c.name);
        auto bad = musicCapture (2.5, 8000.0), clean = bad;
        c.spoil (bad.left.data(), bad.right.data(), bad.count(), block);
        c.clean (clean.left.data(), clean.right.data(), clean.count(), block);

        FakeSearch search;
        GainLearner learner (search.environment());
        learner.startCapture (8000.0);
        for (int p = 0; p < bad.count(); p += block)
            learner.pushCaptureSamples (bad.l() + p, bad.r() + p, std::min (block, bad.count() - p));
        finishAndWait (learner);

        std::lock_guard<std::mutex> lock (search.m);
        EXPECT_EQ (search.left, clean.left);
        EXPECT_EQ (search.right, clean.right);
    }
}

// The real search behind the learner: the capture, its count and its rate
// reach the simulation, and the learned gain meets the target.
TEST (GainLearner, LearnsFromACapturedSong)
{
    const double rate = 8000.0;
    const auto music = musicCapture (6.0, rate);
    GainLearner learner;
    learner.startCapture (rate);
    for (int p = 0; p < music.count(); p += 512)
        learner.pushCaptureSamples (music.l() + p, music.r() + p, std::min (512, music.count() - p));
    ASSERT_EQ (learner.getCapturedCount(), music.count());

    LearnSettings settings;
    settings.targetLufs = -12.0f;
    Completion done;
    learner.finishCapture (settings, done.callback());
    ASSERT_TRUE (done.arrived());

    const auto r = learner.readLearnResult();
    ASSERT_EQ (r.status, LearnStatus::learned);
    EXPECT_TRUE (isGainStep (r.gainDb));
    EXPECT_NEAR (r.integratedLufs, -12.0, 0.2);
    EXPECT_FALSE (r.captureFull);
    EXPECT_TRUE (r.master);
}

// A song longer than two chunks learns exactly what the search finds on the
// same song held in one piece.
TEST (GainLearner, LearnsFromChunksWhatTheSearchFindsOnTheWholeSong)
{
    const double rate = 48000.0;
    const auto music = musicCapture (6.0, rate);
    ASSERT_GT ((size_t) music.count(), 2 * chunk);
    LearnSettings settings;
    settings.targetLufs = -11.0f;

    GainLearner learner;
    learner.startCapture (rate);
    pushPrepared (learner, music.l(), music.r(), music.count(), 480);
    ASSERT_EQ (learner.getCapturedCount(), music.count());
    Completion done;
    learner.finishCapture (settings, done.callback());
    ASSERT_TRUE (done.arrived());

    const auto learned = learner.readLearnResult();
    const auto whole = solveLearnGain (music.l(), music.r(), music.count(), rate, settings);
    ASSERT_EQ (learned.status, LearnStatus::learned);
    EXPECT_EQ (learned.status, whole.status);
    EXPECT_EQ (learned.gainDb, whole.gainDb);
    EXPECT_EQ (learned.integratedLufs, whole.integratedLufs);
    EXPECT_EQ (learned.gainReductionDb, whole.gainReductionDb);
}
