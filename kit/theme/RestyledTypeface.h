#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QuillsongTheme::detail
{
    // A face that draws exactly as another face does but carries another
    // style name. JUCE 7 forgets a font's typeface whenever its style flags
    // change (withStyle, boldened, setBold) and then looks the family up among
    // the fonts installed on the machine; a font made from this face is born
    // with the style it needs, so it keeps drawing with the face it came from.
    class RestyledTypeface : public juce::Typeface
    {
    public:
        RestyledTypeface (juce::Typeface::Ptr face, const juce::String& styleName);

        // The face this one draws with.
        bool isSuitableForFont (const juce::Font&) const override;
        float getAscent() const override;
        float getDescent() const override;
        float getHeightToPointsFactor() const override;
        float getStringWidth (const juce::String& text) override;
        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                juce::Array<float>& xOffsets) override;
        bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
        juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                               float fontHeight) override;
        bool isHinted() const override;

    private:
        const juce::Typeface::Ptr face;

        JUCE_DECLARE_NON_COPYABLE (RestyledTypeface)
    };
}
