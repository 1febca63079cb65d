#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <stdexcept>

// A component's children as a test finds them, the way anyone looking at
// the window would: by component ID, or by type (and a test) at any depth.
namespace testsupport
{
    // The direct child with the component ID, as its type. Throws when there
    // is none of that type, so that the test stops there, naming the ID.
    template <typename T = juce::Component>
    T& childWithId (const juce::Component& parent, const juce::String& id)
    {
        if (auto* c = dynamic_cast<T*> (parent.findChildWithID (id)))
            return *c;
        throw std::runtime_error (("no child \"" + id + "\" of that type").toStdString());
    }

    // The first component of the type below the parent, depth first in the
    // children's order, for which the test holds (any one without a test);
    // null when there is none.
    template <typename T>
    T* findChildOrNull (const juce::Component& parent, const std::function<bool (const T&)>& test = {})
    {
        for (auto* c : parent.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (c); t != nullptr && (! test || test (*t)))
                return t;
            if (auto* t = findChildOrNull<T> (*c, test))
                return t;
        }
        return nullptr;
    }

    // As findChildOrNull, but throws when there is none.
    template <typename T>
    T& findChild (const juce::Component& parent, const std::function<bool (const T&)>& test = {})
    {
        if (auto* t = findChildOrNull<T> (parent, test))
            return *t;
        throw std::runtime_error ("no child of that type");
    }
}
