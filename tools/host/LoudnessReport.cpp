/*
 * Measures a whole buffer in one pass through a LoudnessTally and formats the result as one line
 * of text. A buffer with no channels gives the default report, with both values at minus infinity.
 */
#include "host/LoudnessReport.h"

#include "host/LoudnessTally.h"

LoudnessReport LoudnessReport::measure (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() == 0)
        return {};
    LoudnessTally tally (sampleRate, audio.getNumChannels());
    tally.add (audio, 0, audio.getNumSamples());
    return tally.report();
}

juce::String LoudnessReport::describe() const
{
    auto number = [] (float v, const char* unit)
    {
        // Non-finite values, such as the -inf defaults, print as "-inf" with the unit. Finite
        // values get one decimal, so -14.04 reads "-14.0 LUFS".
        return std::isfinite (v) ? juce::String (v, 1) + " " + unit : juce::String ("-inf ") + unit;
    };
    return "integrated " + number (integratedLufs, "LUFS") + ", true peak " + number (maxTruePeakDbtp, "dBTP");
}
