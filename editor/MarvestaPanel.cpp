#include "editor/MarvestaPanel.h"

#include "editor/HoverHelp.h"
#include "learn/LearnTypes.h"
#include "engine/MarvestaProcessor.h"
#include "parameters/ParameterTable.h"
#include "editor/UiClock.h"
#include "editor/UiScaleSettings.h"
#include "editor/ValueText.h"
#include "kit/theme/ClipTouches.h"
#include "kit/theme/InterfaceLanguage.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/theme/TextWidth.h"
#include "kit/widgets/HeaderBrand.h"
#include "kit/widgets/WebAddresses.h"

#include <MarvestaBinaryData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
    using marvesta::ui::formatLufs;
    using marvesta::ui::formatOneDecimal;

    const juce::Colour& backgroundColour = QuillsongTheme::windowBackgroundColour;
    const juce::Colour& captionColour = QuillsongTheme::captionColour;
    const juce::Colour& labelColour = QuillsongTheme::labelColour;
    const juce::Colour& limeColour = QuillsongTheme::limeColour;
    const juce::Colour& cyanColour = QuillsongTheme::cyanColour;
    const juce::Colour& violetColour = QuillsongTheme::violetColour;
    const juce::Colour& redMarkColour = QuillsongTheme::redMarkColour;

    // All three meters stand this high from the same top.
    constexpr int meterTop = 170;
    constexpr int meterHeight = 356;

    // Where paint writes the five readouts that the refresh keeps up to date.
    struct ReadoutPlace
    {
        const char* key;
        juce::Rectangle<int> area;
    };
    const ReadoutPlace readoutPlaces[] = {
        { "in", { 286, 118, 130, 26 } },
        { "out", { 544, 118, 130, 26 } },
        { "gr", { 420, 118, 120, 26 } },
        { "integrated", { 286, 558, 190, 22 } },
        { "truePeak", { 484, 558, 190, 22 } },
    };
    constexpr size_t numReadouts = std::size (readoutPlaces);

    // The index of a readout's key; numReadouts for none.
    size_t readoutIndex (const juce::String& key)
    {
        for (size_t i = 0; i < numReadouts; ++i)
            if (key == readoutPlaces[i].key)
                return i;
        return numReadouts;
    }

    juce::Rectangle<int> readoutArea (const juce::String& key)
    {
        const auto i = readoutIndex (key);
        return i < numReadouts ? readoutPlaces[i].area : juce::Rectangle<int>();
    }

    // How far a readout's glyphs and their antialiasing may reach beyond its
    // area, and so how much around it a changed text repaints.
    constexpr int readoutOverhang = 2;

    struct StatusLines
    {
        juce::String line1;
        juce::Colour colour;
        juce::String line2;
    };

    // What the two LEARN lines say for a state word and the last result.
    StatusLines learnStatusLines (int state, const LearnResult& result, double elapsedMs)
    {
        // Made only for the states that show it: the refresh asks 30 times a second.
        auto grText = [&result] { return formatOneDecimal (result.gainReductionDb, false); };
        switch (state)
        {
            case (int) LearnStatus::idle:
                return { "PLAY, THEN LEARN", juce::Colour (0xff8a8890), {} };
            case (int) LearnStatus::capturing:
                return { "LEARNING", limeColour, juce::String (elapsedMs / 1000.0, 1) + " s" };
            case (int) LearnStatus::analysing:
                return { "CALCULATING", QuillsongTheme::accentColour, {} };
            case (int) LearnStatus::learned:
            {
                auto line = result.master ? formatOneDecimal (result.integratedLufs, false) + " LUFS"
                                          : "GR " + grText() + " dB";
                // What the song was learned from: its first ten minutes, or a
                // song with gaps where the capture could not keep up.
                if (result.captureFull && result.droppedSamples > 0)
                    line << " (10 min, gaps)";
                else if (result.captureFull)
                    line << " (10 min)";
                else if (result.droppedSamples > 0)
                    line << " (gaps)";
                return { "LOCKED", cyanColour, line };
            }
            case (int) LearnStatus::noSignal:
                return { "NO SIGNAL", redMarkColour, "GAIN unchanged" };
            case (int) LearnStatus::outOfRange:
                return { "OUT OF RANGE", QuillsongTheme::orangeColour, "GAIN unchanged" };
            case (int) LearnStatus::tooMuchReduction:
                return { "TOO MUCH", juce::Colour (0xffffd23f),
                         "GR " + grText() + " dB" + (result.droppedSamples > 0 ? " (gaps)" : "") };
            default:
                return { {}, juce::Colour (0xff8a8890), {} };
        }
    }
}

MarvestaPanel::MarvestaPanel (MarvestaProcessor& p)
    : processor (p),
      manualLink ("manual", "Manual",
                  [this] { return quillsong::hardware::makeManualUrl (productInfo, quillsong::useEnglishText()); }),
      feedbackLink ("feedback", "Feedback",
                    [this]
                    {
                        const auto hostName = juce::PluginHostType().getHostDescription();
                        return quillsong::hardware::makeFeedbackUrlForThisSystem (productInfo, hostName);
                    }),
      presetBar (p.getPresetManager()),
      infoBar (marvesta::ui::makeHelpProviders())
{
    logo = juce::Drawable::createFromImageData (MarvestaBinaryData::MarvestaBadge_svg,
                                                (size_t) MarvestaBinaryData::MarvestaBadge_svgSize);

    setLookAndFeel (&lookAndFeel);

    presetBar.setComponentID ("presetBar");
    presetBar.setPollsMarks (false);   // the refresh looks at its marks
    addAndMakeVisible (presetBar);

    const auto& scaleSettings = UiScaleSettings::get();
    uiSize.clear (juce::dontSendNotification);
    for (size_t i = 0; i < scaleSettings.scales.size(); ++i)
        uiSize.addItem (juce::String (juce::roundToInt (scaleSettings.scales[i] * 100.0f)) + " %", (int) i + 1);
    uiSize.setComponentID ("uiSize");
    // No key may change the window size: the box takes no keyboard focus
    // (its arrow keys would step the size), and its menu ignores the keys
    // but Escape, which closes it.
    uiSize.setWantsKeyboardFocus (false);
    uiSize.setSelectedId (scaleSettings.itemIdForScale (1.0f), juce::dontSendNotification);
    uiSize.onChange = [this] { onUiSizeChanged(); };
    addAndMakeVisible (uiSize);

    manualLink.setComponentID ("manual");
    feedbackLink.setComponentID ("feedback");
    addAndMakeVisible (manualLink);
    addAndMakeVisible (feedbackLink);

    auto& parameters = processor.parameters;

    setUpKnob (knobGain, "knobGain", limeColour);
    knobGain.arcOrigin = QuillsongKnob::zeroOrigin;
    knobGain.repaint();
    knobGain.setTextFormatter (marvesta::ui::formatGainText);
    knobGain.style.valueTextRatio = 0.22f;
    knobGain.repaint();
    gainAttachment = std::make_unique<SliderAttachment> (parameters, marvesta::ids::gain, knobGain);

    setUpKnob (knobTarget, "knobTarget", cyanColour);
    knobTarget.arcOrigin = QuillsongKnob::arcStartOrigin;
    knobTarget.repaint();
    knobTarget.setTextFormatter (marvesta::ui::formatTargetText);
    knobTarget.style.valueTextRatio = 0.28f;
    knobTarget.repaint();

    setUpKnob (knobCeiling, "knobCeiling", violetColour);
    knobCeiling.arcOrigin = QuillsongKnob::arcStartOrigin;
    knobCeiling.repaint();
    knobCeiling.setTextFormatter (marvesta::ui::formatCeilingText);
    ceilingAttachment = std::make_unique<SliderAttachment> (parameters, marvesta::ids::ceiling, knobCeiling);

    setUpKnob (knobWeight, "knobWeight", violetColour);
    knobWeight.arcOrigin = QuillsongKnob::arcStartOrigin;
    knobWeight.repaint();
    knobWeight.setTextFormatter (marvesta::ui::formatIntegerText);
    weightAttachment = std::make_unique<SliderAttachment> (parameters, marvesta::ids::weight, knobWeight);

    setUpKnob (knobRelease, "knobRelease", violetColour);
    knobRelease.arcOrigin = QuillsongKnob::arcStartOrigin;
    knobRelease.repaint();
    knobRelease.setTextFormatter (marvesta::ui::formatIntegerText);
    releaseAttachment = std::make_unique<SliderAttachment> (parameters, marvesta::ids::release, knobRelease);

    for (auto* knob : { &knobGain, &knobTarget, &knobCeiling, &knobWeight, &knobRelease })
        addAndMakeVisible (*knob);

    lblTarget.setComponentID ("lblTarget");
    lblTarget.setJustificationType (juce::Justification::centred);
    lblTarget.setInterceptsMouseClicks (false, false);
    lblTarget.setFont (QuillsongTheme::getBoldFont (13.0f));
    lblTarget.setColour (juce::Label::textColourId, labelColour);
    addAndMakeVisible (lblTarget);

    setUpLedButton (btnLearn, "btnLearn", limeColour, 17.0f);
    btnLearn.onClick = [this] { onLearnClicked(); };

    setUpLedButton (btnDelta, "btnDelta", limeColour, 13.0f);
    setUpLedButton (btnMatch, "btnMatch", limeColour, 13.0f);
    btnDelta.setClickingTogglesState (true);
    btnMatch.setClickingTogglesState (true);
    deltaAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::delta, btnDelta);
    matchLevelAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::matchLevel, btnMatch);

    setUpLedButton (btnBypass, "btnBypass", QuillsongTheme::orangeColour, 13.0f);
    btnBypass.setClickingTogglesState (true);
    bypassAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::bypass, btnBypass);

    setUpLedButton (btnMix, "btnMix", cyanColour, 13.0f);
    setUpLedButton (btnMaster, "btnMaster", cyanColour, 13.0f);
    btnMix.onClick = [this] { onMixClicked(); };
    btnMaster.onClick = [this] { onMasterClicked(); };

    for (size_t i = 0; i < btnQuick.size(); ++i)
    {
        setUpLedButton (btnQuick[i], "btnQuick" + juce::String ((int) i), cyanColour, 13.0f);
        const auto target = quickTargets[i];
        btnQuick[i].onClick = [this, target] { onQuickTargetClicked (target); };
    }

    for (auto* line : { &learnStatusLine1, &learnStatusLine2 })
    {
        line->setJustificationType (juce::Justification::centred);
        line->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*line);
    }
    learnStatusLine1.setComponentID ("learnStatusLine1");
    learnStatusLine1.setFont (QuillsongTheme::getRegularFont (16.0f));
    learnStatusLine2.setComponentID ("learnStatusLine2");
    learnStatusLine2.setFont (QuillsongTheme::getMonoFont (13.0f));
    learnStatusLine2.setColour (juce::Label::textColourId, QuillsongTheme::nearWhiteColour);

    meterIn.setComponentID ("meterIn");
    meterGr.setComponentID ("meterGr");
    meterOut.setComponentID ("meterOut");
    meterIn.originColour = QuillsongTheme::barBlueColour;
    meterIn.farColour = QuillsongTheme::barLightBlueColour;
    meterGr.originColour = juce::Colour (0xffffc24a);
    meterGr.farColour = juce::Colour (0xfff07a1e);
    meterOut.originColour = juce::Colour (0xff6d4fd0);
    meterOut.farColour = juce::Colour (0xffc4b0ff);
    addAndMakeVisible (meterIn);
    addAndMakeVisible (meterGr);
    addAndMakeVisible (meterOut);

    infoBar.setComponentID ("infoBar");
    infoBar.font = QuillsongTheme::getRegularFont (13.5f);
    infoBar.repaint();
    addAndMakeVisible (infoBar);

    addMouseListener (&childMouseForwarder, true);

    for (size_t i = 0; i < numReadouts; ++i)
        readoutTexts[i] = readoutText (readoutPlaces[i].key, readoutValue (readoutPlaces[i].key));
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
    refreshFromProcessor();
    startTimer (refreshIntervalMs);
}

MarvestaPanel::~MarvestaPanel()
{
    // A menu still open when the window closes (the size menu, the preset
    // bar's) closes as its owner goes, and hands the mouse back to what lies
    // beneath: this panel, whose members may already be gone by then.
    closing = true;
    stopTimer();
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    uiSize.hidePopup();
    removeMouseListener (&childMouseForwarder);
    setLookAndFeel (nullptr);
}

//==============================================================================
void MarvestaPanel::resized()
{
    presetBar.setBounds (370, 6, 490, 32);
    uiSize.setBounds (872, 8, 78, 28);
    manualLink.setBounds (226, 2, 54, 22);
    feedbackLink.setBounds (284, 2, 70, 22);
    knobGain.setBounds (53, 124, 170, 170);
    knobTarget.setBounds (773, 164, 100, 100);
    knobCeiling.setBounds (702, 366, 80, 80);
    knobWeight.setBounds (783, 366, 80, 80);
    knobRelease.setBounds (864, 366, 80, 80);
    lblTarget.setBounds (753, 266, 140, 18);
    btnLearn.setBounds (18, 352, 240, 44);
    btnDelta.setBounds (18, 502, 76, 32);
    btnMatch.setBounds (100, 502, 76, 32);
    btnBypass.setBounds (182, 502, 76, 32);
    btnMix.setBounds (702, 122, 117, 32);
    btnMaster.setBounds (827, 122, 117, 32);
    btnQuick[0].setBounds (702, 290, 78, 28);
    btnQuick[1].setBounds (784, 290, 78, 28);
    btnQuick[2].setBounds (866, 290, 78, 28);
    learnStatusLine1.setBounds (18, 404, 240, 24);
    learnStatusLine2.setBounds (18, 428, 240, 24);
    meterIn.setBounds (296, meterTop, 80, meterHeight);
    meterGr.setBounds (446, meterTop, 68, meterHeight);
    meterOut.setBounds (584, meterTop, 80, meterHeight);
    infoBar.setBounds (0, 44, 960, 36);
}

void MarvestaPanel::setUpKnob (QuillsongKnob& knob, const juce::String& componentId, juce::Colour accent)
{
    knob.setComponentID (componentId);
    knob.accentColour = accent;
    knob.repaint();
}

void MarvestaPanel::setUpLedButton (QuillsongLedButton& button, const juce::String& componentId,
                                    juce::Colour ledColour, float labelFontSize)
{
    button.setComponentID (componentId);
    button.setStyle (QuillsongLedButton::flatStyle);
    button.setLedColour (ledColour);
    button.setLabelLayout (labelFontSize, true);
    addAndMakeVisible (button);
}

void MarvestaPanel::onUiSizeChanged()
{
    if (! onScaleChange)
        return;

    const auto& settings = UiScaleSettings::get();
    const auto id = uiSize.getSelectedId();
    const auto scale = id >= 1 && id <= (int) settings.scales.size() ? settings.scales[(size_t) id - 1]
                                                                     : settings.nearestScale (1.0f);
    onScaleChange (scale);
}

void MarvestaPanel::selectSizeItem (int itemId)
{
    uiSize.setSelectedId (itemId, juce::dontSendNotification);
}

//==============================================================================
juce::String MarvestaPanel::getReadoutText (const juce::String& key) const
{
    const auto i = readoutIndex (key);
    return i < readoutTexts.size() ? readoutTexts[i] : juce::String();
}

float MarvestaPanel::readoutValue (const juce::String& key) const
{
    if (key == "in")          return inShortTermLufs;
    if (key == "out")         return outShortTermLufs;
    if (key == "gr")          return grDb;
    if (key == "integrated")  return outIntegratedLufs;
    if (key == "truePeak")    return outTruePeakDbtp;
    return 0.0f;
}

juce::String MarvestaPanel::readoutText (const juce::String& key, float value)
{
    if (key == "in" || key == "out")  return formatLufs (value);
    if (key == "gr")                  return formatOneDecimal (value, false);
    if (key == "integrated")          return "INTEGRATED " + formatLufs (value) + " LUFS";
    if (key == "truePeak")            return "TRUE PEAK " + formatLufs (value) + " dBTP";
    return {};
}

void MarvestaPanel::paint (juce::Graphics& g)
{
    using J = juce::Justification;

    // A partial repaint's clip reaches from the window's corner (see
    // OriginAnchoredRepaints), and at a scale other than 100 % JUCE's own
    // test of the clip looks only at its bounding box: each piece is tested
    // against the clip region itself, 2 px around its box for the
    // antialiasing, and left out when that misses. A clip whose bounds hold
    // the whole panel (a full paint) takes every piece untested.
    const bool wholePanel = g.getClipBounds().contains (getLocalBounds());
    auto clipTouches = [&g, wholePanel] (juce::Rectangle<int> area)
    {
        return wholePanel || quillsong::clipTouches (g, area);
    };
    auto drawSectionHeader = [&g, &clipTouches] (juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
    {
        if (! clipTouches (area.expanded (2)))
            return;
        const auto font = QuillsongTheme::getBoldFont (13.0f).withExtraKerningFactor (0.15f);
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, area.toFloat(), J::centredLeft, false);

        const auto start = (float) area.getX() + quillsong::textWidth (font, text) + 10.0f;
        const auto end = (float) area.getRight();
        if (end > start)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<float> (start, (float) area.getY() + 9.0f, end - start, 1.0f));
        }
    };

    auto text = [&g, &clipTouches] (const juce::String& s, juce::Rectangle<int> r, J justification)
    {
        if (clipTouches (r.expanded (2)))
            g.drawText (s, r, justification, false);
    };

    // The meters and the readouts repaint 30 times a second while music
    // plays, so nothing there is filled twice: the background skips what the
    // meter area's opaque rounded box covers, and the box skips what the
    // meters paint over themselves (each leaves only its rounded corners to
    // what lies beneath).
    // The excluded parts stay 1 px inside, so that at any scale the edge
    // pixels, which are only partly covered, still get what lies beneath.
    auto excludeInside = [&g] (juce::Rectangle<int> r, int cornerRadius)
    {
        g.excludeClipRegion (r.reduced (cornerRadius + 1, 1));
        g.excludeClipRegion (r.reduced (1, cornerRadius + 1));
    };
    {
        const juce::Graphics::ScopedSaveState state (g);
        excludeInside ({ meterAreaX, meterAreaY, meterAreaW, meterAreaH }, 10);
        g.fillAll (backgroundColour);
    }

    quillsong::hardware::drawHeaderBrand (g, logo.get(), 10, 2, "MARVESTA", false,
                                          { 172, 4, 48, 16 }, "v" + productInfo.version);

    // JUCE rasterises a path over the whole clip's bounding box, and a
    // partial repaint's clip reaches from the window's corner: the box and
    // its outline are drawn only where they can be. The readouts and
    // the meters' rows, which the refresh repaints on their own, get the
    // box's colour from whole-pixel rectangles instead, which inside the box
    // land on the same pixels as the path. The clip is never cut closer than
    // 2 px to a path's extent, where JUCE would move the path's right edge.
    const juce::Rectangle<int> box (meterAreaX, meterAreaY, meterAreaW, meterAreaH);
    juce::RectangleList<int> repaintedAlone;
    for (const auto* meter : { &meterIn, &meterGr, &meterOut })
        repaintedAlone.addWithoutMerging (meter->getBounds().expanded (2));
    for (const auto& place : readoutPlaces)
        repaintedAlone.addWithoutMerging (place.area.expanded (readoutOverhang + 2));
    {
        const juce::Graphics::ScopedSaveState state (g);
        for (const auto* meter : { &meterIn, &meterGr, &meterOut })
            if (meter->isVisible())
                excludeInside (meter->getBounds(), 3);
        g.setColour (juce::Colour (0xff0a0f14));

        bool beyondAreasAlone = wholePanel;   // whether the clip holds any of the box beyond those areas
        if (! beyondAreasAlone)
        {
            const juce::Graphics::ScopedSaveState probe (g);
            g.reduceClipRegion (box.expanded (2));
            for (const auto& area : repaintedAlone)
                g.excludeClipRegion (area);
            beyondAreasAlone = ! g.isClipEmpty();
        }
        if (beyondAreasAlone)
        {
            const juce::Graphics::ScopedSaveState boxOnly (g);
            g.reduceClipRegion (box.expanded (2));
            g.fillRoundedRectangle (274.0f, 90.0f, 412.0f, 496.0f, 10.0f);
        }
        // Where the path was left out, or where a clip that ends inside the
        // box cut it, the rectangles give those areas the box's colour.
        if (! beyondAreasAlone || g.getClipBounds().getRight() < box.getRight() + 2)
            for (const auto& area : repaintedAlone)
                g.fillRect (area);
    }
    {
        // The outline lies within 2 px of the box's edges, and its corners
        // within 12 px of both.
        const juce::Graphics::ScopedSaveState outlineOnly (g);
        g.reduceClipRegion (box.expanded (2));
        g.excludeClipRegion (box.reduced (2, 12));
        g.excludeClipRegion (box.reduced (12, 2));
        g.setColour (juce::Colour (0xff2a3440));
        if (! g.isClipEmpty())
            g.drawRoundedRectangle (274.5f, 90.5f, 411.0f, 495.0f, 10.0f, 1.0f);
    }

    // The pieces in groups, each group tested once: the left column, the
    // right column, the meters' captions and readouts, their scales, their
    // names and the footer.
    if (clipTouches ({ 16, 90, 244, 424 }))
    {
        drawSectionHeader ({ 18, 92, 240, 20 }, "GAIN", limeColour);
        drawSectionHeader ({ 18, 322, 240, 20 }, "LEARN", limeColour);
        drawSectionHeader ({ 18, 472, 240, 20 }, "MONITOR", juce::Colour (0xffb0b4bc));

        g.setFont (QuillsongTheme::getMonoFont (12.0f));
        g.setColour (captionColour);
        const auto& gainRange = marvesta::parameter::gain;
        text (juce::String (juce::roundToInt (gainRange.minimum)), { 58, 296, 160, 16 }, J::centredLeft);
        text ("+" + juce::String (juce::roundToInt (gainRange.maximum)), { 58, 296, 160, 16 }, J::centredRight);
    }

    if (clipTouches ({ 698, 90, 250, 380 }))
    {
        drawSectionHeader ({ 702, 92, 242, 20 }, "TARGET", cyanColour);
        drawSectionHeader ({ 702, 336, 242, 20 }, "LIMITER", violetColour);

        g.setFont (QuillsongTheme::getBoldFont (12.0f));
        g.setColour (labelColour);
        text ("CEILING dBTP", { 700, 450, 84, 18 }, J::centred);
        text ("WEIGHT", { 781, 450, 84, 18 }, J::centred);
        text ("RELEASE", { 862, 450, 84, 18 }, J::centred);
    }

    // The scales beside the meters, each over the meter's whole range in six
    // steps; the end labels move 8 px inwards to stay within the meters'
    // height. Each label is tested on its own: the columns touch the meters.
    using marvesta::ui::Meter;
    const int loudnessEnd = juce::roundToInt (Meter::loudnessRange);
    const int reductionEnd = juce::roundToInt (Meter::gainReductionRange);
    g.setFont (QuillsongTheme::getMonoFont (12.0f));
    auto scaleLabel = [&] (int n, float x, float centre, juce::Colour colour)
    {
        const juce::Rectangle<float> area (x, centre - 8.0f, 70.0f, 16.0f);
        if (! clipTouches (area.getSmallestIntegerContainer().expanded (2)))
            return;
        g.setColour (colour);
        g.drawText (juce::String (n), area, J::centred, true);
    };
    for (int n = 0; n >= -loudnessEnd; n -= loudnessEnd / 6)
    {
        auto c = (float) meterTop + ((float) -n / Meter::loudnessRange) * (float) meterHeight;
        c += n == 0 ? 8.0f : (n == -loudnessEnd ? -8.0f : 0.0f);
        scaleLabel (n, 376.0f, c, captionColour);
    }
    for (int n = 0; n <= reductionEnd; n += reductionEnd / 6)
    {
        auto c = (float) meterTop + ((float) n / Meter::gainReductionRange) * (float) meterHeight;
        c += n == 0 ? 8.0f : (n == reductionEnd ? -8.0f : 0.0f);
        scaleLabel (n, 514.0f, c, n == juce::roundToInt (tooMuchReductionDb) ? redMarkColour : captionColour);
    }

    if (clipTouches ({ 284, 98, 392, 48 }))
    {
        g.setFont (QuillsongTheme::getRegularFont (12.0f));
        g.setColour (captionColour);
        text ("IN  S LUFS", { 286, 100, 130, 18 }, J::bottomLeft);
        text ("OUT  S LUFS", { 544, 100, 130, 18 }, J::bottomRight);
        text ("GR dB", { 420, 100, 120, 18 }, J::centredBottom);

        g.setFont (QuillsongTheme::getMonoFont (22.0f));
        g.setColour (QuillsongTheme::accentColour);
        text (getReadoutText ("in"), readoutArea ("in"), J::centredLeft);
        g.setColour (violetColour);
        text (getReadoutText ("out"), readoutArea ("out"), J::centredRight);
        g.setColour (QuillsongTheme::amberColour);
        text (getReadoutText ("gr"), readoutArea ("gr"), J::centred);
    }

    if (clipTouches ({ 284, 530, 392, 52 }))
    {
        g.setFont (QuillsongTheme::getBoldFont (16.0f));
        g.setColour (labelColour);
        text ("IN", { 296, 532, 80, 22 }, J::centred);
        text ("GR", { 446, 532, 68, 22 }, J::centred);
        text ("OUT", { 584, 532, 80, 22 }, J::centred);

        g.setFont (QuillsongTheme::getMonoFont (12.0f));
        g.setColour (captionColour);
        text (getReadoutText ("integrated"), readoutArea ("integrated"), J::centredLeft);
        text (getReadoutText ("truePeak"), readoutArea ("truePeak"), J::centredRight);
    }
}

//==============================================================================
void MarvestaPanel::timerCallback()
{
    const auto levelsBefore = shownLevels();
    refreshFromProcessor();

    quietRefreshes = somethingCanChange (levelsBefore) ? 0 : std::min (quietRefreshes + 1, restAfterQuietRefreshes);
    const auto interval = quietRefreshes >= restAfterQuietRefreshes ? restIntervalMs : refreshIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

std::array<float, 8> MarvestaPanel::shownLevels() const
{
    return { meterIn.getLevel(), meterGr.getLevel(), meterOut.getLevel(),
             inShortTermLufs, outShortTermLufs, outIntegratedLufs, outTruePeakDbtp, grDb };
}

bool MarvestaPanel::somethingCanChange (const std::array<float, 8>& levelsBefore)
{
    const auto levelsNow = shownLevels();
    bool audioMoved = false;
    for (size_t i = 0; i < levelsNow.size(); ++i)
        audioMoved = audioMoved || ! (levelsNow[i] == levelsBefore[i]
                                      || (std::isnan (levelsNow[i]) && std::isnan (levelsBefore[i])));
    const bool moved = parameterMoved.exchange (false);
    const bool learning = lastLearnState == (int) LearnStatus::capturing
                       || lastLearnState == (int) LearnStatus::analysing;
    const bool fading = meterIn.isHoldStillFalling() || meterGr.isHoldStillFalling() || meterOut.isHoldStillFalling();
    return audioMoved || moved || learning || fading;
}

void MarvestaPanel::refreshAtFullRate()
{
    quietRefreshes = 0;
    if (getTimerInterval() != refreshIntervalMs)
        startTimer (refreshIntervalMs);
}

void MarvestaPanel::parameterValueChanged (int, float)
{
    // Any thread, the audio thread among them: only the flag there.
    parameterMoved.store (true);
    if (juce::MessageManager::existsAndIsCurrentThread() && ! closing)
        refreshAtFullRate();
}

void MarvestaPanel::parameterGestureChanged (int, bool)
{
    parameterMoved.store (true);
    if (juce::MessageManager::existsAndIsCurrentThread() && ! closing)
        refreshAtFullRate();
}

bool MarvestaPanel::isMasterMode() const
{
    const auto* mode = processor.parameters.getRawParameterValue (marvesta::ids::mode);
    return mode != nullptr && juce::roundToInt (mode->load()) == marvesta::masterMode;
}

void MarvestaPanel::updateTargetBinding (bool master)
{
    const int wanted = master ? 1 : 0;
    if (wanted == cachedMasterMode)
        return;

    cachedMasterMode = wanted;
    targetAttachment.reset();
    lblTarget.setText (master ? "TARGET LUFS" : "AMOUNT dB", juce::dontSendNotification);
    targetAttachment = std::make_unique<SliderAttachment> (processor.parameters,
                                                           master ? marvesta::ids::targetLufs : marvesta::ids::targetGr,
                                                           knobTarget);
}

void MarvestaPanel::refreshFromProcessor()
{
    static_assert (numReadouts == std::tuple_size_v<decltype (readoutTexts)>);
    std::array<float, numReadouts> shownValues;
    for (size_t i = 0; i < numReadouts; ++i)
        shownValues[i] = readoutValue (readoutPlaces[i].key);

    const bool master = isMasterMode();
    updateTargetBinding (master);

    btnMaster.setToggleState (master, juce::dontSendNotification);
    btnMix.setToggleState (! master, juce::dontSendNotification);

    auto raw = [this] (const char* id)
    {
        const auto* value = processor.parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };
    const auto targetLufs = raw (marvesta::ids::targetLufs);
    const auto targetGr = raw (marvesta::ids::targetGr);

    for (size_t i = 0; i < btnQuick.size(); ++i)
    {
        btnQuick[i].setEnabled (master);
        btnQuick[i].setToggleState (master && std::abs (targetLufs - quickTargets[i]) < 0.01f,
                                    juce::dontSendNotification);
    }

    const auto input = processor.getInputMeter().readouts();
    const auto output = processor.getOutputMeter().readouts();
    meterIn.setLevel (input.momentaryLufs);
    meterOut.setLevel (output.momentaryLufs);
    grDb = processor.getGainReductionDb();
    meterGr.setLevel (grDb);

    constexpr auto none = std::numeric_limits<float>::quiet_NaN();
    meterIn.setTarget (master ? targetLufs : none);
    meterOut.setTarget (master ? targetLufs : none);
    meterGr.setTarget (master ? none : targetGr);

    inShortTermLufs = input.shortTermLufs;
    outShortTermLufs = output.shortTermLufs;
    outIntegratedLufs = output.integratedLufs;
    outTruePeakDbtp = output.maxTruePeakDbtp;

    presetBar.checkMarks();

    const auto& learner = processor.getLearner();
    const auto state = (int) learner.getState();
    if (state == (int) LearnStatus::capturing && lastLearnState != (int) LearnStatus::capturing)
        learnStartTimeMs = marvesta::ui::getUiClock()();
    lastLearnState = state;

    btnLearn.setToggleState (state == (int) LearnStatus::capturing, juce::dontSendNotification);
    btnLearn.setEnabled (state != (int) LearnStatus::analysing);

    const auto result = learner.readLearnResult();
    const auto lines = learnStatusLines (state, result, marvesta::ui::getUiClock()() - learnStartTimeMs);
    learnStatusLine1.setText (lines.line1, juce::dontSendNotification);
    learnStatusLine1.setColour (juce::Label::textColourId, lines.colour);
    learnStatusLine2.setText (lines.line2, juce::dontSendNotification);

    // Only a readout whose text changed is drawn again (the meters, labels
    // and buttons repaint themselves when what they show changes): with
    // nothing moving, the window draws nothing. The readouts side by side in
    // a row go into one area: the window draws and sends each area on its
    // own, and the three at the top, changing together, touch each other.
    juce::Rectangle<int> changedTop, changedBottom;
    for (size_t i = 0; i < numReadouts; ++i)
    {
        const auto* key = readoutPlaces[i].key;
        const auto was = shownValues[i], is = readoutValue (key);
        if (was == is || (std::isnan (was) && std::isnan (is)))
            continue;
        auto text = readoutText (key, is);
        if (text != readoutTexts[i])
        {
            readoutTexts[i] = std::move (text);
            const auto area = readoutPlaces[i].area.expanded (readoutOverhang);
            auto& row = area.getY() < meterTop ? changedTop : changedBottom;
            row = row.isEmpty() ? area : row.getUnion (area);
        }
    }
    for (const auto& row : { changedTop, changedBottom })
        if (! row.isEmpty())
            repaint (row);
}

//==============================================================================
void MarvestaPanel::setParameterFromButton (const char* parameterId, float value)
{
    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        parameter->endChangeGesture();
    }
    refreshFromProcessor();
}

void MarvestaPanel::setModeParameter (int mode)
{
    setParameterFromButton (marvesta::ids::mode, (float) mode);
}

void MarvestaPanel::onMixClicked()      { setModeParameter (marvesta::mixMode); }
void MarvestaPanel::onMasterClicked()   { setModeParameter (marvesta::masterMode); }

void MarvestaPanel::onQuickTargetClicked (float targetLufs)
{
    setParameterFromButton (marvesta::ids::targetLufs, targetLufs);
}

void MarvestaPanel::onLearnClicked()
{
    const auto& learner = processor.getLearner();
    if (learner.getState() == LearnStatus::capturing)
        processor.finishLearn();
    else
        processor.toggleLearn();   // clears the transport flags and starts a capture unless analysing

    if (learner.getState() == LearnStatus::capturing)
        learnStartTimeMs = marvesta::ui::getUiClock()();

    refreshFromProcessor();
    refreshAtFullRate();
}

//==============================================================================
void MarvestaPanel::mouseMove (const juce::MouseEvent& e)
{
    updateHelpKey (e.getEventRelativeTo (this).getPosition(), e.eventComponent);
}

void MarvestaPanel::mouseEnter (const juce::MouseEvent& e)
{
    updateHelpKey (e.getEventRelativeTo (this).getPosition(), e.eventComponent);
}

void MarvestaPanel::mouseExit (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    if (closing || (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight()))
        return;   // closing, or only moved onto a child or off one
    infoBar.setHelpKey ({});
}

void MarvestaPanel::updateHelpKey (juce::Point<int> position, juce::Component* source)
{
    if (closing)
        return;

    juce::String key;
    for (auto* c = source; c != nullptr && c != this; c = c->getParentComponent())
    {
        // A knob's value editor lives beside its knob, in the panel, so its
        // own parents never reach the knob: it speaks for the knob instead.
        if (auto* knob = knobOwningValueEditor (c))
            c = knob;

        key = marvesta::ui::helpKeyForComponentId (c->getComponentID());
        if (key.isNotEmpty())
            break;
    }

    if (key.isEmpty())
        key = marvesta::ui::helpKeyForZone (position);

    if (key != infoBar.getHelpKey())
        infoBar.setHelpKey (key);
}

QuillsongKnob* MarvestaPanel::knobOwningValueEditor (const juce::Component* component)
{
    for (auto* knob : { &knobGain, &knobTarget, &knobCeiling, &knobWeight, &knobRelease })
        if (component != nullptr && knob->getValueEditor() == component)
            return knob;
    return nullptr;
}

void MarvestaPanel::ChildMouseForwarder::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent != panel)
        panel->mouseMove (e);
}

void MarvestaPanel::ChildMouseForwarder::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent != panel)
        panel->mouseEnter (e);
}

void MarvestaPanel::ChildMouseForwarder::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != panel)
        panel->mouseExit (e);
}
