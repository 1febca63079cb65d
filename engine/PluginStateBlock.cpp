#include "engine/PluginStateBlock.h"

#include <algorithm>

#include "engine/NumberText.h"
#include "engine/XmlSafety.h"

namespace
{
    // The state is two levels deep; anything far deeper is damage.
    constexpr int maxStateElementDepth = 32;

    // "VC2!", the start of juce::AudioProcessor::copyXmlToBinary's blocks.
    constexpr juce::uint32 stateBlockMagic = 0x21324356;

    // Every child whose "id" names a parameter hands its "value" to that
    // parameter, whatever the child's type (JUCE's parameter tree reads them
    // all, in order). Such a value is read here, once, and replaced by the
    // number it means, so that the tree never reads the stored text itself;
    // a value that is no finite float (NaN, infinity, beyond range) would
    // reach the audio and takes the parameter's present value instead, so
    // that parameter stays as it is. Every other child, and every other
    // attribute, is left exactly as it came.
    void makeParameterValuesFinite (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idId ("id"), valueId ("value");
        for (auto child : tree)
        {
            if (! child.hasProperty (valueId))
                continue;
            const auto* current = parameters.getRawParameterValue (child.getProperty (idId).toString());
            if (current == nullptr)
                continue;
            const auto value = marvesta::readFiniteFloat (child.getProperty (valueId).toString());
            child.setProperty (valueId, value.has_value() ? *value : current->load(), nullptr);
        }
    }
}

juce::ValueTree PluginStateBlock::read (const void* data, int sizeInBytes,
                                        const juce::AudioProcessorValueTreeState& parameters)
{
    // The block as juce::AudioProcessor::getXmlFromBinary reads it, but the
    // text must pass the safety check before the XML parser sees it: a
    // damaged or hostile block must never hang or crash the host. The check
    // looks at the very string that is then parsed.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, std::min (length, sizeInBytes - 8));
    if (! marvesta::isXmlSafeToParse (text, maxStateElementDepth))
        return {};

    const auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return {};

    makeParameterValuesFinite (tree, parameters);
    return tree;
}
