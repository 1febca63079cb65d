#include "theme/QuillsongTheme.h"

#include <algorithm>

namespace QuillsongTheme
{
namespace
{
    constexpr float minimumFontHeight = 10.0f;

    // std::max with the limit first also turns a NaN height into the limit.
    float limitHeight (float height) noexcept   { return std::max (minimumFontHeight, height); }

    juce::Font faceAt (const juce::Typeface::Ptr& face, float height)
    {
        return juce::Font (face).withHeight (height);
    }

    detail::TypefaceReleaser*& releaserPointer() noexcept
    {
        static detail::TypefaceReleaser* releaser = nullptr;
        return releaser;
    }
}

juce::Typeface::Ptr& regularTypeface()   { static juce::Typeface::Ptr slot; return slot; }
juce::Typeface::Ptr& boldTypeface()      { static juce::Typeface::Ptr slot; return slot; }
juce::Typeface::Ptr& monoTypeface()      { static juce::Typeface::Ptr slot; return slot; }
juce::Typeface::Ptr& ledTypeface()       { static juce::Typeface::Ptr slot; return slot; }

juce::Font getRegularFont (float height)
{
    const auto h = limitHeight (height);
    if (auto& face = regularTypeface())
        return faceAt (face, h);
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), h, juce::Font::plain);
}

juce::Font getBoldFont (float height)
{
    const auto h = limitHeight (height);
    if (auto& face = boldTypeface())
        return faceAt (face, h);
    // Without a bold face the regular face asks for its bold style, which
    // keeps the text in the product's own family.
    if (auto& face = regularTypeface())
        return faceAt (face, h).withStyle (juce::Font::bold);
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), h, juce::Font::bold);
}

juce::Font getMonoFont (float height)
{
    const auto h = limitHeight (height);
    if (auto& face = monoTypeface())
        return faceAt (face, h);
    return juce::Font ("JetBrains Mono", h, juce::Font::plain);
}

juce::Font getLedFont (float height)
{
    if (auto& face = ledTypeface())
        return faceAt (face, limitHeight (height));
    return getMonoFont (height).boldened();
}

namespace detail
{
    TypefaceReleaser::~TypefaceReleaser()
    {
        regularTypeface() = nullptr;
        boldTypeface() = nullptr;
        monoTypeface() = nullptr;
        ledTypeface() = nullptr;

        if (releaserPointer() == this)
            releaserPointer() = nullptr;
    }

    void ensureReleaser()
    {
        if (releaserPointer() == nullptr)
            releaserPointer() = new TypefaceReleaser();
    }

    TypefaceReleaser* currentReleaser() noexcept
    {
        return releaserPointer();
    }
}
}
