#include "LoudnessReport.h"

#include "LoudnessMeter.h"

LoudnessReport LoudnessReport::measure (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    LoudnessReport report;
    if (audio.getNumChannels() == 0)
        return report;

    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (sampleRate);
    const float* channels[] = { audio.getReadPointer (0), audio.getReadPointer (std::min (1, audio.getNumChannels() - 1)) };
    constexpr int chunk = 4096;
    for (int start = 0; start < audio.getNumSamples(); start += chunk)
    {
        const int n = std::min (chunk, audio.getNumSamples() - start);
        const float* at[] = { channels[0] + start, channels[1] + start };
        meter->process (at, n);
    }
    const auto readouts = meter->readouts();
    report.integratedLufs = readouts.integratedLufs;
    report.maxTruePeakDbtp = readouts.maxTruePeakDbtp;
    return report;
}

juce::String LoudnessReport::describe() const
{
    auto number = [] (float v, const char* unit)
    {
        return std::isfinite (v) ? juce::String (v, 1) + " " + unit : juce::String ("-inf ") + unit;
    };
    return "integrated " + number (integratedLufs, "LUFS") + ", true peak " + number (maxTruePeakDbtp, "dBTP");
}
