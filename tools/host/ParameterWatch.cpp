/*
 * Listens to every parameter of a plug-in instance from construction until destruction. Each
 * gesture and each value change is recorded as a text event in arrival order and also passed to
 * the optional callback. A value event carries the parameter's own text for the new value, plus
 * its label when it has one. eventsOf splits the stored strings apart again to list one
 * parameter's events without its ID.
 */
#include "host/ParameterWatch.h"

#include "host/PluginHost.h"

ParameterWatch::ParameterWatch (juce::AudioPluginInstance& i, std::function<void (const juce::String&)> callback)
    : instance (i), onEvent (std::move (callback))
{
    for (auto* p : instance.getParameters())
        p->addListener (this);
}

ParameterWatch::~ParameterWatch()
{
    // Removes the listener from every parameter, so no callback reaches a destroyed watch.
    for (auto* p : instance.getParameters())
        p->removeListener (this);
}

juce::StringArray ParameterWatch::eventsOf (const juce::String& id) const
{
    juce::StringArray result;
    for (const auto& e : events)
    {
        // Worked example: "value MASTER -3.0 dB" splits into kind "value", ID "MASTER" and the
        // rest "-3.0 dB", giving "value -3.0 dB". For "begin MASTER" nothing follows the ID, and
        // trim turns "begin " into "begin".
        const auto kind = e.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = e.fromFirstOccurrenceOf (" ", false, false);
        const auto eventId = rest.upToFirstOccurrenceOf (" ", false, false);
        if (eventId == id)
            result.add ((kind + " " + rest.fromFirstOccurrenceOf (" ", false, false)).trim());
    }
    return result;
}

void ParameterWatch::parameterValueChanged (int index, float newValue)
{
    // An index outside the parameter list gives null from the array, so that call records nothing.
    if (auto* p = instance.getParameters()[index])
    {
        // Asks for the parameter's text for the new value, limited to 64 characters.
        auto text = p->getText (newValue, 64);
        if (p->getLabel().isNotEmpty())
            text << " " << p->getLabel();
        add ("value " + PluginHost::idOf (*p) + " " + text);
    }
}

void ParameterWatch::parameterGestureChanged (int index, bool starting)
{
    if (auto* p = instance.getParameters()[index])
        add ((starting ? "begin " : "end ") + PluginHost::idOf (*p));
}

void ParameterWatch::add (const juce::String& event)
{
    events.add (event);
    if (onEvent)
        onEvent (event);
}
