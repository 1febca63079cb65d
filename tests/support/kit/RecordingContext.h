#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kittest
{
    // One drawing operation as it reached the low-level context, with its
    // geometry in device coordinates and the fill that was in force.
    struct DrawOp
    {
        enum class Kind { rect, path, glyph, image, layerBegin, layerEnd };

        DrawOp (Kind k) : kind (k) {}

        Kind kind;
        juce::Path path;                 // filled area (rects as paths too), device coordinates
        juce::Rectangle<float> bounds;   // bounds of path, or of the glyph's em box
        juce::FillType fill;             // colour or gradient (gradient points in user space)
        juce::AffineTransform transform; // user to device at the time of the call
        float opacity = 1.0f;            // the context's opacity (layers not included)
        int layerDepth = 0;
        float layerOpacity = 1.0f;       // for layerBegin
        juce::Font font;                 // for glyphs
        juce::juce_wchar character = 0;  // for glyphs (the kit's faces number glyphs by character)
        juce::Point<float> origin;       // glyph pen position, device coordinates
        juce::Rectangle<float> clip;     // device clip bounds at the time of the call

        bool isColour (juce::Colour c) const   { return fill.isColour() && fill.colour == c; }
        juce::Colour colour() const             { return fill.colour; }
    };

    // A run of glyphs drawn one after the other with the same font.
    struct TextRun
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Point<float> origin;   // pen position of the first glyph (baseline)
        float right = 0;             // pen position after the last glyph
        int layerDepth = 0;
    };

    // A graphics context that draws nothing and records every fill, glyph and
    // layer, so tests can check the exact geometry, colours and fonts.
    class RecordingContext : public juce::LowLevelGraphicsContext
    {
    public:
        explicit RecordingContext (juce::Rectangle<int> deviceBounds = { 0, 0, 4000, 4000 });

        std::vector<DrawOp> ops;

        // Ops of one kind, and ops filled with one exact colour.
        std::vector<const DrawOp*> ofKind (DrawOp::Kind) const;
        std::vector<const DrawOp*> withColour (juce::Colour) const;
        std::vector<TextRun> textRuns() const;
        juce::String allText() const;

        bool isVectorDevice() const override                         { return false; }
        void setOrigin (juce::Point<int>) override;
        void addTransform (const juce::AffineTransform&) override;
        float getPhysicalPixelScaleFactor() override;
        bool clipToRectangle (const juce::Rectangle<int>&) override;
        bool clipToRectangleList (const juce::RectangleList<int>&) override;
        void excludeClipRectangle (const juce::Rectangle<int>&) override {}
        void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
        void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
        bool clipRegionIntersects (const juce::Rectangle<int>&) override;
        juce::Rectangle<int> getClipBounds() const override;
        bool isClipEmpty() const override;
        void saveState() override;
        void restoreState() override;
        void beginTransparencyLayer (float opacity) override;
        void endTransparencyLayer() override;
        void setFill (const juce::FillType&) override;
        void setOpacity (float) override;
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
        void fillRect (const juce::Rectangle<int>&, bool) override;
        void fillRect (const juce::Rectangle<float>&) override;
        void fillRectList (const juce::RectangleList<float>&) override;
        void fillPath (const juce::Path&, const juce::AffineTransform&) override;
        void drawImage (const juce::Image&, const juce::AffineTransform&) override;
        void drawLine (const juce::Line<float>&) override;
        void setFont (const juce::Font&) override;
        const juce::Font& getFont() override;
        void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    private:
        struct State
        {
            juce::AffineTransform transform;
            juce::Rectangle<float> clip;
            juce::FillType fill;
            float opacity = 1.0f;
            juce::Font font;
        };

        void addFilledPath (DrawOp::Kind, const juce::Path& userPath, const juce::AffineTransform& extra);

        std::vector<State> stack;
        int layerDepth = 0;

        State& state()               { return stack.back(); }
        const State& state() const   { return stack.back(); }
    };
}
