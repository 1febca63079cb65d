#include "kit/theme/QuillsongTheme.h"

#include "kit/theme/RestyledTypeface.h"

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

    // The face at the height with the bold style added to its own. JUCE's
    // withStyle or boldened would drop the face and look its family up among
    // the installed fonts; the restyled face keeps drawing with this one.
    juce::Font faceMadeBoldAt (const juce::Typeface::Ptr& face, float height)
    {
        const auto font = faceAt (face, height);
        if (font.isBold())
            return font;
        return faceAt (new detail::RestyledTypeface (face, face->getStyle() + " Bold"), height);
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
    // Without a bold face the regular face is flagged bold, which keeps the
    // text in the product's own face.
    if (auto& face = regularTypeface())
        return faceMadeBoldAt (face, h);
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
    const auto h = limitHeight (height);
    if (auto& face = ledTypeface())
        return faceAt (face, h);
    // The mono face made bold; only the named family when that slot is empty
    // too.
    if (auto& face = monoTypeface())
        return faceMadeBoldAt (face, h);
    return getMonoFont (h).boldened();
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
