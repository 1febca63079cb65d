#include "LearnTestSupport.h"

#include "GainLearner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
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
    std::vector<float> firstSamples;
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
                firstSamples.assign (in.left, in.left + std::min (in.count, 3));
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
    EXPECT_TRUE (learner.captureLeft.empty());
    EXPECT_TRUE (learner.captureRight.empty());
    EXPECT_EQ (learner.captureLeft.capacity(), 0u);
    EXPECT_EQ (learner.captureRight.capacity(), 0u);
    EXPECT_EQ (learner.capturedCount.load(), 0);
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
    EXPECT_EQ (learner.state.load(), LearnStatus::idle);
    EXPECT_EQ (learner.sampleRate, 44100.0);
    EXPECT_FALSE (learner.analysisThread.joinable());
    EXPECT_TRUE (learner.captureLeft.empty());
    expectUnchangedDefaultResult (learner);

    // Nothing is stored outside a capture.
    const auto block = ramp (64, 1.0f);
    push (learner, block, block);
    EXPECT_EQ (learner.capturedCount.load(), 0);
}

TEST (GainLearner, CaptureHoldsSixHundredSecondsAtTheGivenRate)
{
    struct Row { double rate; size_t capacity; };
    const Row rows[] = { { lowRate, (size_t) lowRateCapacity }, { 10.001, 6001 }, { 441.0, 264600 } };
    GainLearner learner;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        learner.startCapture (row.rate);
        EXPECT_EQ (learner.state.load(), LearnStatus::capturing);
        EXPECT_EQ (learner.sampleRate, row.rate);
        EXPECT_EQ (learner.captureLeft.size(), row.capacity);
        EXPECT_EQ (learner.captureRight.size(), row.capacity);
        EXPECT_EQ (learner.capturedCount.load(), 0);
    }
}

TEST (GainLearner, FullCaptureKeepsTheFirstSamplesAndRestartsFromZero)
{
    GainLearner learner;
    learner.startCapture (lowRate);

    const auto left = ramp (25000, 0.0f), right = ramp (25000, 100000.0f);
    push (learner, left, right);
    push (learner, left, right);
    EXPECT_EQ (learner.capturedCount.load(), 50000);
    EXPECT_FALSE (learner.captureFull.load());

    push (learner, left, right); // 10000 fit, 15000 are dropped
    EXPECT_EQ (learner.capturedCount.load(), lowRateCapacity);
    EXPECT_TRUE (learner.captureFull.load());
    EXPECT_EQ (learner.state.load(), LearnStatus::capturing); // a full capture keeps capturing
    EXPECT_EQ (learner.captureLeft.size(), (size_t) lowRateCapacity);
    EXPECT_EQ (learner.captureLeft[lowRateCapacity - 1], left[9999]);
    EXPECT_EQ (learner.captureRight[lowRateCapacity - 1], right[9999]);
    EXPECT_EQ (learner.captureLeft[25000], left[0]);

    push (learner, right, left); // no room at all
    EXPECT_EQ (learner.capturedCount.load(), lowRateCapacity);
    EXPECT_EQ (learner.captureLeft[0], left[0]);

    learner.startCapture (lowRate);
    EXPECT_EQ (learner.state.load(), LearnStatus::capturing);
    EXPECT_EQ (learner.capturedCount.load(), 0);
    EXPECT_FALSE (learner.captureFull.load());
    push (learner, right, left);
    EXPECT_EQ (learner.captureLeft[0], right[0]);
    EXPECT_EQ (learner.capturedCount.load(), 25000);

    learner.startCapture (lowRate / 2.0); // another rate: resized
    EXPECT_EQ (learner.captureLeft.size(), (size_t) lowRateCapacity / 2);
    EXPECT_EQ (learner.capturedCount.load(), 0);
}

TEST (GainLearner, BusyCaptureLockMakesTheBlockSkipNotWait)
{
    GainLearner learner;
    learner.startCapture (lowRate);
    const auto block = ramp (480, 1.0f);

    std::promise<void> held;
    std::atomic<bool> letGo { false };
    std::thread holder ([&]
    {
        learner.captureLock.enter();
        held.set_value();
        // Lets go by itself after a while, so that a push that waited would
        // store its block (and fail the count below) rather than hang the test.
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (! letGo && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (1ms);
        learner.captureLock.exit();
    });
    held.get_future().wait();

    push (learner, block, block);
    const int countWhileBusy = learner.capturedCount.load();
    letGo = true;
    holder.join();

    EXPECT_EQ (countWhileBusy, 0);

    push (learner, block, block); // not retried: only this block is stored
    EXPECT_EQ (learner.capturedCount.load(), 480);
    EXPECT_FALSE (learner.captureFull.load());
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
    EXPECT_EQ (learner.state.load(), LearnStatus::learned);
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
        EXPECT_EQ (search.seen.cancelFlag, &learner.cancelRequested);
        EXPECT_EQ (search.firstSamples, (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    }

    // The next capture joins the finished thread and keeps the old result readable.
    learner.startCapture (lowRate);
    EXPECT_FALSE (learner.analysisThread.joinable());
    EXPECT_EQ (learner.state.load(), LearnStatus::capturing);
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
    EXPECT_EQ (learner.state.load(), LearnStatus::idle);
    EXPECT_FALSE (learner.analysisThread.joinable());

    learner.startCapture (lowRate);
    const auto block = ramp (1000, 1.0f);
    push (learner, block, block);

    Completion done, second;
    learner.finishCapture ({}, done.callback());
    gate.waitUntilEntered();
    EXPECT_EQ (learner.state.load(), LearnStatus::analysing);

    learner.startCapture (48000.0);          // refused
    learner.finishCapture ({}, second.callback()); // refused, callback dropped
    push (learner, block, block);           // not capturing: nothing stored
    EXPECT_EQ (learner.state.load(), LearnStatus::analysing);
    EXPECT_EQ (learner.sampleRate, lowRate);
    EXPECT_EQ (learner.capturedCount.load(), 1000);

    gate.release();
    ASSERT_TRUE (done.arrived());
    learner.analysisThread.join();
    EXPECT_EQ (learner.state.load(), LearnStatus::learned);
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

TEST (GainLearner, CaptureThatCannotBeAllocatedGoesBackToIdle)
{
    struct Row
    {
        const char* name;
        double rate;
        int failOnResize;        // 0: first resize (left), 1: second (right), -1: never
        bool restartWhileCapturing;
        double storedRate;
        size_t requested;        // samples per channel asked for, 0: none
    };
    const Row rows[] = {
        { "left channel", lowRate, 0, false, lowRate, (size_t) lowRateCapacity },
        { "right channel", lowRate, 1, false, lowRate, (size_t) lowRateCapacity },
        { "restart at another rate", 2 * lowRate, 0, true, 2 * lowRate, 2 * (size_t) lowRateCapacity },
        { "rate not positive counts as 44100", 0.0, 0, false, 44100.0, 26460000 },
        { "too long for the sample count", 1.0e7, -1, false, 1.0e7, 0 },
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
            ASSERT_EQ (learner.capturedCount.load(), 500);
        }

        failing = true;
        learner.startCapture (row.rate);
        EXPECT_EQ (learner.state.load(), LearnStatus::idle);
        EXPECT_EQ (learner.sampleRate, row.storedRate);
        EXPECT_EQ (requested, row.requested);
        expectCaptureReleased (learner);
        EXPECT_FALSE (learner.captureFull.load());
        expectUnchangedDefaultResult (learner);

        const auto block = ramp (64, 1.0f);
        push (learner, block, block);
        EXPECT_EQ (learner.capturedCount.load(), 0);

        // Nothing is stuck: the next start works.
        failing = false;
        learner.startCapture (lowRate);
        EXPECT_EQ (learner.state.load(), LearnStatus::capturing);
        EXPECT_EQ (learner.captureLeft.size(), (size_t) lowRateCapacity);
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

    EXPECT_EQ (learner.state.load(), LearnStatus::noSignal);
    EXPECT_FALSE (learner.analysisThread.joinable());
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
    ASSERT_EQ (learner.capturedCount.load(), music.count());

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
