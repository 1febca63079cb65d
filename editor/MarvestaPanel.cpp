/*
 * Builds the plug-in's control panel and keeps it in step with the processor by polling. The
 * constructor wires the knobs and LED buttons to parameters through attachments, listens to every
 * parameter and starts a timer. Each tick calls refreshFromProcessor, which reads the meters, the
 * learn state and the parameter values, and repaints only readouts whose text changed. After
 * restAfterQuietRefreshes ticks in a row with nothing moving, the timer slows from
 * refreshIntervalMs to restIntervalMs; a parameter change on the message thread or a LEARN click
 * brings back the full rate. Mouse events from every child are forwarded to the panel to choose
 * the help bar's key, and the closing flag, set first in the destructor, stops late callbacks from
 * touching the help bar or the timer.
 */
#include "editor/MarvestaPanel.h"

#include "editor/HoverHelp.h"
#include "learn/LearnTypes.h"
#include "engine/MarvestaProcessor.h"
#include "editor/PaintPass.h"
#include "editor/PanelLayout.h"
#include "editor/PanelPainter.h"
#include "parameters/ParameterTable.h"
#include "editor/UiClock.h"
#include "editor/UiScaleSettings.h"
#include "editor/ValueText.h"
#include "kit/theme/InterfaceLanguage.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/WebAddresses.h"

#include <MarvestaBinaryData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace layout = marvesta::ui::panelLayout;

namespace
{
    using marvesta::ui::allReadouts;
    using marvesta::ui::formatLufs;
    using marvesta::ui::formatOneDecimal;
    using marvesta::ui::readoutArea;
    using marvesta::ui::readoutOverhang;
    using Readout = MarvestaPanel::Readout;

    const juce::Colour& labelColour = QuillsongTheme::labelColour;
    const juce::Colour& limeColour = QuillsongTheme::limeColour;
    const juce::Colour& cyanColour = QuillsongTheme::cyanColour;
    const juce::Colour& violetColour = QuillsongTheme::violetColour;
    const juce::Colour& redMarkColour = QuillsongTheme::redMarkColour;

    // A changed readout repaints with the others of its row, the row above
    // the meters or the one below them, told apart by the meters' top.
    constexpr bool inTopRow (Readout readout)
    {
        // A readout is in the top row when its area, grown by the overhang it is repainted with,
        // starts above the meters' top.
        return readoutArea (readout).y - readoutOverhang < layout::meterTop;
    }
    // Checked at compile time: a layout change that moves a readout into the other row stops the
    // build instead of merging the wrong repaint areas.
    static_assert (inTopRow (Readout::in) && inTopRow (Readout::out) && inTopRow (Readout::gainReduction)
                   && ! inTopRow (Readout::integrated) && ! inTopRow (Readout::truePeak));

    // The LEARN status as shown: line1 comes with its colour, while line2 keeps the fixed colour
    // set in setUpLearnLines.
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
        // The state arrives as an int, so a value outside the named states falls to default and
        // shows blank lines.
        switch (state)
        {
            case (int) LearnStatus::idle:
                return { "PLAY, THEN LEARN", juce::Colour (0xff8a8890), {} };
            case (int) LearnStatus::capturing:
                // elapsedMs is counted from learnStartTimeMs and shown with one decimal, e.g.
                // 12345 ms reads "12.3 s".
                return { "LEARNING", limeColour, juce::String (elapsedMs / 1000.0, 1) + " s" };
            case (int) LearnStatus::analysing:
                return { "CALCULATING", QuillsongTheme::accentColour, {} };
            case (int) LearnStatus::learned:
            {
                // A MASTER result shows the learned integrated loudness, a MIX result the gain
                // reduction. The suffix tests check both flags together first, because either
                // single-flag branch taken first would hide the combined "(10 min, gaps)".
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
                // Shows the result's reduction with only the gaps flag; unlike LOCKED, a full
                // ten-minute capture is not marked here.
                return { "TOO MUCH", juce::Colour (0xffffd23f),
                         "GR " + grText() + " dB" + (result.droppedSamples > 0 ? " (gaps)" : "") };
            default:
                return { {}, juce::Colour (0xff8a8890), {} };
        }
    }
}

// The links get lambdas instead of finished addresses, so each call reads the interface language
// or the host description as it is at that moment.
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
    // createFromImageData gives null if the data cannot be parsed; logo.get() then hands null to
    // the painter.
    logo = juce::Drawable::createFromImageData (MarvestaBinaryData::MarvestaBadge_svg,
                                                (size_t) MarvestaBinaryData::MarvestaBadge_svgSize);

    // The destructor sets the look-and-feel back to null, so no child is left pointing at this
    // member.
    setLookAndFeel (&lookAndFeel);
    setUpHeader();
    setUpKnobs();
    setUpButtons();
    setUpLearnLines();
    setUpMeters();

    infoBar.setComponentID ("infoBar");
    infoBar.font = QuillsongTheme::getRegularFont (13.5f);
    infoBar.repaint();
    addAndMakeVisible (infoBar);

    // The true flag also delivers every child's mouse events to the forwarder, so hovering any
    // descendant reaches updateHelpKey.
    addMouseListener (&childMouseForwarder, true);

    // The texts start from the members' initial values, so getReadoutText and the first paint have
    // text before any refresh.
    for (const auto readout : allReadouts)
        readoutTexts[(size_t) readout] = readoutText (readout, readoutValue (readout));
    // Listens to every parameter, not only the attached ones, so any change brings back the full
    // refresh rate. The listeners are removed in the destructor before the members go.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
    // One refresh now, so the window opens showing the current state instead of waiting one timer
    // interval.
    refreshFromProcessor();
    startTimer (refreshIntervalMs);
}

MarvestaPanel::~MarvestaPanel()
{
    // A menu still open when the window closes (the size menu, the preset
    // bar's) closes as its owner goes, and hands the mouse back to what lies
    // beneath: this panel, whose members may already be gone by then.
    closing = true;
    // The timer and the listeners stop before anything else, so no tick or parameter callback runs
    // into a panel being taken apart.
    stopTimer();
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    // Closes the size menu while closing is already set, so the mouse events handed back to the
    // panel are ignored.
    uiSize.hidePopup();
    removeMouseListener (&childMouseForwarder);
    setLookAndFeel (nullptr);
}

//==============================================================================
void MarvestaPanel::resized()
{
    // Every bound comes from the fixed layout in panel coordinates. The editor scales the whole
    // panel with a transform, so nothing here depends on the window size.
    presetBar.setBounds (layout::presetBar);
    uiSize.setBounds (layout::uiSize);
    manualLink.setBounds (layout::manualLink);
    feedbackLink.setBounds (layout::feedbackLink);
    knobGain.setBounds (layout::knobGain);
    knobTarget.setBounds (layout::knobTarget);
    knobCeiling.setBounds (layout::knobCeiling);
    knobWeight.setBounds (layout::knobWeight);
    knobRelease.setBounds (layout::knobRelease);
    lblTarget.setBounds (layout::lblTarget);
    btnLearn.setBounds (layout::btnLearn);
    btnDelta.setBounds (layout::btnDelta);
    btnMatch.setBounds (layout::btnMatch);
    btnBypass.setBounds (layout::btnBypass);
    btnMix.setBounds (layout::btnMix);
    btnMaster.setBounds (layout::btnMaster);
    // Stops the build if the layout and the button array disagree on how many quick buttons there
    // are, since the loop indexes both in step.
    static_assert (std::size (layout::btnQuick) == std::tuple_size_v<decltype (btnQuick)>);
    for (size_t i = 0; i < btnQuick.size(); ++i)
        btnQuick[i].setBounds (layout::btnQuick[i]);
    learnStatusLine1.setBounds (layout::learnStatusLine1);
    learnStatusLine2.setBounds (layout::learnStatusLine2);
    meterIn.setBounds (layout::meterIn);
    meterGr.setBounds (layout::meterGr);
    meterOut.setBounds (layout::meterOut);
    infoBar.setBounds (layout::infoBar);
}

void MarvestaPanel::setUpHeader()
{
    presetBar.setComponentID ("presetBar");
    presetBar.setPollsMarks (false);   // the refresh looks at its marks
    addAndMakeVisible (presetBar);

    const auto& scaleSettings = UiScaleSettings::get();
    // Item IDs are the index plus 1, because a ComboBox ID of 0 means no selection;
    // onUiSizeChanged takes the 1 off again. A scale of 1.25 would read "125 %".
    uiSize.clear (juce::dontSendNotification);
    for (size_t i = 0; i < scaleSettings.scales.size(); ++i)
        uiSize.addItem (juce::String (juce::roundToInt (scaleSettings.scales[i] * 100.0f)) + " %", (int) i + 1);
    uiSize.setComponentID ("uiSize");
    // No key may change the window size: the box takes no keyboard focus
    // (its arrow keys would step the size), and its menu ignores the keys
    // but Escape, which closes it.
    uiSize.setWantsKeyboardFocus (false);
    // Starts on the 100 % item without notification; the editor then selects the remembered scale
    // through selectSizeItem.
    uiSize.setSelectedId (scaleSettings.itemIdForScale (1.0f), juce::dontSendNotification);
    uiSize.onChange = [this] { onUiSizeChanged(); };
    addAndMakeVisible (uiSize);

    manualLink.setComponentID ("manual");
    feedbackLink.setComponentID ("feedback");
    addAndMakeVisible (manualLink);
    addAndMakeVisible (feedbackLink);
}

void MarvestaPanel::setUpKnobs()
{
    auto& parameters = processor.parameters;

    // Each knob is styled before its attachment is made. The target knob gets no attachment here:
    // updateTargetBinding binds it to one of two parameters depending on the mode.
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

    // Takes no mouse clicks, so they reach what lies under it. Its text is set by
    // updateTargetBinding.
    lblTarget.setComponentID ("lblTarget");
    lblTarget.setJustificationType (juce::Justification::centred);
    lblTarget.setInterceptsMouseClicks (false, false);
    lblTarget.setFont (QuillsongTheme::getBoldFont (13.0f));
    lblTarget.setColour (juce::Label::textColourId, labelColour);
    addAndMakeVisible (lblTarget);
}

void MarvestaPanel::setUpButtons()
{
    auto& parameters = processor.parameters;

    setUpLedButton (btnLearn, "btnLearn", limeColour, 17.0f);
    // LEARN has no attachment: a click calls the processor's learn methods, and each refresh sets
    // its toggle state from the learner.
    btnLearn.onClick = [this] { onLearnClicked(); };

    setUpLedButton (btnDelta, "btnDelta", limeColour, 13.0f);
    setUpLedButton (btnMatch, "btnMatch", limeColour, 13.0f);
    // Only the buttons attached to a toggle parameter toggle themselves on a click. LEARN, MIX and
    // MASTER get their state from the refresh.
    btnDelta.setClickingTogglesState (true);
    btnMatch.setClickingTogglesState (true);
    deltaAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::delta, btnDelta);
    matchLevelAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::matchLevel, btnMatch);

    setUpLedButton (btnBypass, "btnBypass", QuillsongTheme::orangeColour, 13.0f);
    btnBypass.setClickingTogglesState (true);
    bypassAttachment = std::make_unique<ButtonAttachment> (parameters, marvesta::ids::bypass, btnBypass);

    setUpLedButton (btnMix, "btnMix", cyanColour, 13.0f);
    setUpLedButton (btnMaster, "btnMaster", cyanColour, 13.0f);
    // MIX and MASTER are not attached to the mode parameter: a click sets the mode value, and
    // refreshModeButtons lights the matching button.
    btnMix.onClick = [this] { onMixClicked(); };
    btnMaster.onClick = [this] { onMasterClicked(); };

    for (size_t i = 0; i < btnQuick.size(); ++i)
    {
        // The IDs btnQuick0, btnQuick1, ... carry the btnQuick prefix that gives every quick
        // button the shared "quick" help.
        setUpLedButton (btnQuick[i], "btnQuick" + juce::String ((int) i), cyanColour, 13.0f);
        // Copied into each lambda, so every button keeps its own target.
        const auto target = quickTargets[i];
        btnQuick[i].onClick = [this, target] { onQuickTargetClicked (target); };
    }
}

void MarvestaPanel::setUpLearnLines()
{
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
}

void MarvestaPanel::setUpMeters()
{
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

// Does nothing until the editor has set onScaleChange. An item ID out of range, including 0 for no
// selection, falls back to the allowed scale nearest 1.0; item 3, for example, picks scales[2].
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

// No notification, so when the editor's setScale selects the item, onUiSizeChanged does not run
// and set the scale again.
void MarvestaPanel::selectSizeItem (int itemId)
{
    uiSize.setSelectedId (itemId, juce::dontSendNotification);
}

//==============================================================================
juce::String MarvestaPanel::getReadoutText (Readout readout) const
{
    return readoutTexts[(size_t) readout];
}

// The values stored by the last refresh. The return after the switch covers a value outside the
// enum's named members.
float MarvestaPanel::readoutValue (Readout readout) const
{
    switch (readout)
    {
        case Readout::in:             return inShortTermLufs;
        case Readout::out:            return outShortTermLufs;
        case Readout::gainReduction:  return grDb;
        case Readout::integrated:     return outIntegratedLufs;
        case Readout::truePeak:       return outTruePeakDbtp;
    }
    return 0.0f;
}

// The one formatting rule for the readouts. A repaint happens only when this text differs from the
// stored text, not when the number alone changes.
juce::String MarvestaPanel::readoutText (Readout readout, float value)
{
    switch (readout)
    {
        case Readout::in:
        case Readout::out:            return formatLufs (value);
        case Readout::gainReduction:  return formatOneDecimal (value, false);
        case Readout::integrated:     return "INTEGRATED " + formatLufs (value) + " LUFS";
        case Readout::truePeak:       return "TRUE PEAK " + formatLufs (value) + " dBTP";
    }
    return {};
}

//==============================================================================
void MarvestaPanel::paint (juce::Graphics& g)
{
    // Paints the readouts from readoutTexts, the stored strings, so the paint shows exactly the
    // text that the change check compared.
    const marvesta::ui::PaintPass pass (g, getLocalBounds());
    const marvesta::ui::PanelPainter painter ({ logo.get(), "v" + productInfo.version,
                                                { &meterIn, &meterGr, &meterOut }, readoutTexts });
    painter.paint (pass);
}

//==============================================================================
void MarvestaPanel::timerCallback()
{
    // The levels are taken before the refresh, so somethingCanChange can compare the two sets.
    const auto levelsBefore = shownLevels();
    refreshFromProcessor();

    // quietRefreshes counts ticks in a row with nothing moving and is capped at
    // restAfterQuietRefreshes, so it never grows past the cap. With a cap of 3, three still ticks
    // switch the timer to the rest rate, and the next movement resets the count to 0.
    quietRefreshes = somethingCanChange (levelsBefore) ? 0 : std::min (quietRefreshes + 1, restAfterQuietRefreshes);
    const auto interval = quietRefreshes >= restAfterQuietRefreshes ? restIntervalMs : refreshIntervalMs;
    // Restarts the timer only when the interval changes, since startTimer also restarts the
    // countdown.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

// The meter bars and the readout values together: eight values in the order that
// somethingCanChange compares.
std::array<float, 8> MarvestaPanel::shownLevels() const
{
    return { meterIn.getLevel(), meterGr.getLevel(), meterOut.getLevel(),
             inShortTermLufs, outShortTermLufs, outIntegratedLufs, outTruePeakDbtp, grDb };
}

bool MarvestaPanel::somethingCanChange (const std::array<float, 8>& levelsBefore)
{
    const auto levelsNow = shownLevels();
    bool audioMoved = false;
    // NaN never equals itself, so two NaNs count as unchanged; otherwise a meter reading NaN would
    // keep the timer at full rate.
    for (size_t i = 0; i < levelsNow.size(); ++i)
        audioMoved = audioMoved || ! (levelsNow[i] == levelsBefore[i]
                                      || (std::isnan (levelsNow[i]) && std::isnan (levelsBefore[i])));
    // exchange reads and clears the flag in one step, so a set made by another thread between the
    // read and the clear is not lost.
    const bool moved = parameterMoved.exchange (false);
    // A running LEARN and falling peak holds keep the full rate even when no level moved, because
    // the elapsed seconds and the holds' fall must keep moving on screen.
    const bool learning = lastLearnState == (int) LearnStatus::capturing
                       || lastLearnState == (int) LearnStatus::analysing;
    const bool fading = meterIn.isHoldStillFalling() || meterGr.isHoldStillFalling() || meterOut.isHoldStillFalling();
    return audioMoved || moved || learning || fading;
}

// Resets the quiet count as well, so the slowdown starts over from the first still tick.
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
    // refreshAtFullRate touches the timer, so it runs only on the message thread. From any other
    // thread, the flag alone makes the next tick count as moving.
    if (juce::MessageManager::existsAndIsCurrentThread() && ! closing)
        refreshAtFullRate();
}

void MarvestaPanel::parameterGestureChanged (int, bool)
{
    // A gesture's start or end counts as movement too, under the same thread rule as a value
    // change.
    parameterMoved.store (true);
    if (juce::MessageManager::existsAndIsCurrentThread() && ! closing)
        refreshAtFullRate();
}

bool MarvestaPanel::isMasterMode() const
{
    const auto* mode = processor.parameters.getRawParameterValue (marvesta::ids::mode);
    // Reads the raw value and rounds it. A missing mode parameter counts as MIX.
    return mode != nullptr && juce::roundToInt (mode->load()) == marvesta::masterMode;
}

void MarvestaPanel::updateTargetBinding (bool master)
{
    const int wanted = master ? 1 : 0;
    // Rebinds only when the mode changes, so the attachment is not rebuilt on every tick.
    if (wanted == cachedMasterMode)
        return;

    cachedMasterMode = wanted;
    // The old attachment is destroyed before the new one is made, so two attachments never drive
    // the knob at once.
    targetAttachment.reset();
    lblTarget.setText (master ? "TARGET LUFS" : "AMOUNT dB", juce::dontSendNotification);
    // The knob drives targetLufs in MASTER and targetGr in MIX; the new attachment moves the knob
    // to the bound parameter's value.
    targetAttachment = std::make_unique<SliderAttachment> (processor.parameters,
                                                           master ? marvesta::ids::targetLufs : marvesta::ids::targetGr,
                                                           knobTarget);
}

void MarvestaPanel::refreshFromProcessor()
{
    // The values from before this refresh, kept so repaintChangedReadouts can tell which readouts
    // changed.
    std::array<float, marvesta::ui::numReadouts> shownValues;
    for (const auto readout : allReadouts)
        shownValues[(size_t) readout] = readoutValue (readout);

    const bool master = isMasterMode();
    // Runs before the targets are read and the buttons set, so this refresh already has the target
    // knob bound for the current mode.
    updateTargetBinding (master);

    auto raw = [this] (const char* id)
    {
        // A missing parameter reads as 0 instead of being dereferenced.
        const auto* value = processor.parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };
    const auto targetLufs = raw (marvesta::ids::targetLufs);
    const auto targetGr = raw (marvesta::ids::targetGr);

    refreshModeButtons (master, targetLufs);
    refreshMetersAndReadouts (master, targetLufs, targetGr);
    // The preset bar does not poll its marks (see setUpHeader), so they are checked here on each
    // tick.
    presetBar.checkMarks();
    refreshLearnLines();
    // Runs last, after every shown value has been updated.
    repaintChangedReadouts (shownValues);
}

void MarvestaPanel::refreshModeButtons (bool master, float targetLufs)
{
    // No notification, so setting the toggles does not fire onClick and set the mode again.
    btnMaster.setToggleState (master, juce::dontSendNotification);
    btnMix.setToggleState (! master, juce::dontSendNotification);

    for (size_t i = 0; i < btnQuick.size(); ++i)
    {
        btnQuick[i].setEnabled (master);
        // Quick buttons work only in MASTER mode. One is lit when the target is within 0.01 of its
        // value: for a -14 button, -14.004 lights it and -13.98 does not.
        btnQuick[i].setToggleState (master && std::abs (targetLufs - quickTargets[i]) < 0.01f,
                                    juce::dontSendNotification);
    }
}

void MarvestaPanel::refreshMetersAndReadouts (bool master, float targetLufs, float targetGr)
{
    const auto input = processor.getInputMeter().readouts();
    const auto output = processor.getOutputMeter().readouts();
    meterIn.setLevel (input.momentaryLufs);
    meterOut.setLevel (output.momentaryLufs);
    grDb = processor.getGainReductionDb();
    meterGr.setLevel (grDb);

    // NaN is passed where a meter has no target in this mode: MASTER gives the target to the
    // loudness meters, MIX gives it to the GR meter.
    constexpr auto none = std::numeric_limits<float>::quiet_NaN();
    meterIn.setTarget (master ? targetLufs : none);
    meterOut.setTarget (master ? targetLufs : none);
    meterGr.setTarget (master ? none : targetGr);

    // Only stored here; repaintChangedReadouts turns them into text.
    inShortTermLufs = input.shortTermLufs;
    outShortTermLufs = output.shortTermLufs;
    outIntegratedLufs = output.integratedLufs;
    outTruePeakDbtp = output.maxTruePeakDbtp;
}

void MarvestaPanel::refreshLearnLines()
{
    const auto& learner = processor.getLearner();
    const auto state = (int) learner.getState();
    // The start time is taken only on the step into capturing, so it is not reset on each tick,
    // and a capture not started by the LEARN button still gets a start time.
    if (state == (int) LearnStatus::capturing && lastLearnState != (int) LearnStatus::capturing)
        learnStartTimeMs = marvesta::ui::getUiClock()();
    lastLearnState = state;

    // LEARN lights while capturing and is disabled while analysing, so it cannot be pressed until
    // the result is ready.
    btnLearn.setToggleState (state == (int) LearnStatus::capturing, juce::dontSendNotification);
    btnLearn.setEnabled (state != (int) LearnStatus::analysing);

    const auto result = learner.readLearnResult();
    // The elapsed time is always computed; only the GR text is built lazily, for the states that
    // show it.
    const auto lines = learnStatusLines (state, result, marvesta::ui::getUiClock()() - learnStartTimeMs);
    learnStatusLine1.setText (lines.line1, juce::dontSendNotification);
    learnStatusLine1.setColour (juce::Label::textColourId, lines.colour);
    learnStatusLine2.setText (lines.line2, juce::dontSendNotification);
}

// Only a readout whose text changed is drawn again (the meters, labels and
// buttons repaint themselves when what they show changes): with nothing
// moving, the window draws nothing. The readouts side by side in a row go
// into one area: the window draws and sends each area on its own, and the
// three at the top, changing together, touch each other.
void MarvestaPanel::repaintChangedReadouts (const std::array<float, marvesta::ui::numReadouts>& shownValues)
{
    // An empty rectangle means nothing in that row changed.
    juce::Rectangle<int> changedTop, changedBottom;
    for (const auto readout : allReadouts)
    {
        const auto i = (size_t) readout;
        const auto was = shownValues[i], is = readoutValue (readout);
        // The same NaN rule as somethingCanChange. A value that changed but formats to the same
        // text is skipped by the check below and causes no repaint.
        if (was == is || (std::isnan (was) && std::isnan (is)))
            continue;
        auto text = readoutText (readout, is);
        if (text != readoutTexts[i])
        {
            readoutTexts[i] = std::move (text);
            // Grown by readoutOverhang, so glyphs drawn past the readout's area are repainted too.
            const auto area = readoutArea (readout).toRectangle().expanded (readoutOverhang);
            auto& row = inTopRow (readout) ? changedTop : changedBottom;
            // The changed readouts of one row merge into their union, so the three in the top row
            // become one repaint.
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
    // An unknown ID is skipped, but the panel still refreshes. The value is snapped to a legal one
    // before it is normalised, and the gesture's start and end mark the set as one change for the
    // host.
    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        parameter->endChangeGesture();
    }
    // Refreshes at once, so the buttons and the target knob show the new value without waiting for
    // the timer.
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
    // While a capture is running, a click finishes it; in any other state toggleLearn is called.
    if (learner.getState() == LearnStatus::capturing)
        processor.finishLearn();
    else
        processor.toggleLearn();   // clears the transport flags and starts a capture unless analysing

    // The state is read again after the call, because finishLearn or toggleLearn may have changed
    // it.
    if (learner.getState() == LearnStatus::capturing)
        learnStartTimeMs = marvesta::ui::getUiClock()();

    refreshFromProcessor();
    // Full rate, so the LEARNING seconds move on every tick from the start.
    refreshAtFullRate();
}

//==============================================================================
void MarvestaPanel::mouseMove (const juce::MouseEvent& e)
{
    // The position is turned into panel coordinates, because e may come from a child through the
    // forwarder.
    updateHelpKey (e.getEventRelativeTo (this).getPosition(), e.eventComponent);
}

void MarvestaPanel::mouseEnter (const juce::MouseEvent& e)
{
    updateHelpKey (e.getEventRelativeTo (this).getPosition(), e.eventComponent);
}

void MarvestaPanel::mouseExit (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    // A point still inside the panel means the pointer only crossed between the panel and a child,
    // which also sends an exit. Only leaving the panel's bounds clears the key.
    if (closing || (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight()))
        return;   // closing, or only moved onto a child or off one
    // With the empty key, the help bar shows the default hint.
    infoBar.setHelpKey ({});
}

void MarvestaPanel::updateHelpKey (juce::Point<int> position, juce::Component* source)
{
    if (closing)
        return;

    juce::String key;
    // Walks from the component under the mouse up to the panel, and the nearest component with a
    // help key wins. A child whose own ID has no key therefore takes its parent's key.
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

    // The painted zones are tried only when no component claimed the spot.
    if (key.isEmpty())
        key = marvesta::ui::helpKeyForZone (position);

    // Set only on a change, since mouseMove arrives on every move of the pointer.
    if (key != infoBar.getHelpKey())
        infoBar.setHelpKey (key);
}

// Gives null for a null component or for any component that is not one of the five knobs' value
// editors.
QuillsongKnob* MarvestaPanel::knobOwningValueEditor (const juce::Component* component)
{
    for (auto* knob : { &knobGain, &knobTarget, &knobCeiling, &knobWeight, &knobRelease })
        if (component != nullptr && knob->getValueEditor() == component)
            return knob;
    return nullptr;
}

void MarvestaPanel::ChildMouseForwarder::mouseMove (const juce::MouseEvent& e)
{
    // The panel's own events already reach it directly; forwarding them as well would handle each
    // one twice.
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
