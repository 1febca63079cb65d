/*
 * Records parameter changes as a host sees them. Each watched parameter gets this log as a
 * listener on construction and loses it on destruction, and every callback appends one text event.
 * steps and gesturesFor put recorded and expected sequences into the same value-free form for
 * comparison.
 */
#include "tests/support/GestureLog.h"

namespace testsupport
{
namespace
{
    juce::RangedAudioParameter* rangedAt (juce::AudioProcessor& processor, int index)
    {
        // Null for a parameter that is not ranged, which makes idOf fall back to the index as
        // text.
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }
}

GestureLog::GestureLog (juce::AudioProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
    {
        watched.add (parameter);
        parameter->addListener (this);
    }
}

GestureLog::GestureLog (juce::AudioProcessor& p, std::initializer_list<const char*> parameterIds) : processor (p)
{
    for (const auto* id : parameterIds)
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == id)
                {
                    watched.add (parameter);
                    parameter->addListener (this);
                }
    // Holds only when the number of parameters matched equals the number of ids given, so an
    // unknown id is caught here.
    jassert (watched.size() == (int) parameterIds.size());
}

GestureLog::~GestureLog()
{
    for (auto* parameter : watched)
        parameter->removeListener (this);
}

juce::String GestureLog::idOf (int index) const
{
    if (auto* ranged = rangedAt (processor, index))
        return ranged->getParameterID();
    return juce::String (index);
}

void GestureLog::parameterValueChanged (int index, float newValue)
{
    auto* ranged = rangedAt (processor, index);
    // Normalised values are turned back into real units and printed with one decimal: for example,
    // 0.5 on a linear 0 to 10 range logs "value weight 5.0".
    const auto real = ranged != nullptr ? ranged->convertFrom0to1 (newValue) : newValue;
    events.add ("value " + idOf (index) + " " + juce::String (real, 1));
}

void GestureLog::parameterGestureChanged (int index, bool starting)
{
    events.add ((starting ? "begin " : "end ") + idOf (index));
}

std::vector<std::string> GestureLog::steps() const
{
    std::vector<std::string> result;
    for (const auto& event : events)
        result.push_back ((event.startsWith ("value ") ? event.upToLastOccurrenceOf (" ", false, false) : event)
                              .toStdString());
    return result;
}

std::vector<std::string> GestureLog::gesturesFor (std::initializer_list<const char*> parameterIds)
{
    std::vector<std::string> expected;
    for (const auto* id : parameterIds)
        for (const auto* step : { "begin ", "value ", "end " })
            expected.push_back (std::string (step) + id);
    return expected;
}
}
