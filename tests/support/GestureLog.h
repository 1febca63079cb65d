#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport
{
    // Records the change gestures and value changes of a processor's
    // parameters (all of them, or the ones named), in order, as a host sees
    // them: "begin mode", "value mode 1.0" (the value in real units), "end mode".
    class GestureLog : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit GestureLog (juce::AudioProcessor&);
        GestureLog (juce::AudioProcessor&, std::initializer_list<const char*> parameterIds);
        ~GestureLog() override;

        // The events without the values: "begin mode", "value mode", "end mode".
        std::vector<std::string> steps() const;
        // The steps of setting each parameter in a gesture of its own.
        static std::vector<std::string> gesturesFor (std::initializer_list<const char*> parameterIds);

        juce::StringArray events;

    private:
        void parameterValueChanged (int index, float newValue) override;
        void parameterGestureChanged (int index, bool starting) override;
        juce::String idOf (int index) const;

        juce::AudioProcessor& processor;
        juce::Array<juce::AudioProcessorParameter*> watched;

        JUCE_DECLARE_NON_COPYABLE (GestureLog)
    };
}
