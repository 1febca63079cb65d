#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "resources/MarvestaVersion.h"
#include "editor/Meter.h"
#include "editor/Readout.h"
#include "editor/ThemeFontLoader.h"
#include "kit/presets/PresetBar.h"
#include "kit/theme/QuillsongLookAndFeel.h"
#include "kit/widgets/HeaderLink.h"
#include "kit/widgets/InfoBar.h"
#include "kit/widgets/ProductInfo.h"
#include "kit/widgets/QuillsongHardwareKnob.h"
#include "kit/widgets/QuillsongLedButton.h"

class MarvestaProcessor;

// The plug-in window's one content component: every control, meter, label
// and link at fixed positions of a 960 x 600 design area (the editor scales
// the panel as a whole). A 33 ms timer brings it up to date with the
// processor while anything it shows can change, and slows down once nothing
// has for a second. Message thread only, but for the parameter callbacks.
//
// Every child carries a component ID ("knobGain", "btnLearn", "meterIn" ...)
// by which the hover help, and anyone looking at the window, finds it; the
// members themselves are the panel's own.
class MarvestaPanel : public juce::Component,
                      public juce::Timer,
                      private juce::AudioProcessorParameter::Listener
{
public:
    // The refresh's period while something can change (a level or readout
    // moving with the audio, a parameter moving, LEARN capturing or
    // calculating, a peak hold still to fall), and at rest, once nothing has
    // for restAfterQuietRefreshes refreshes. Silence flowing is rest too.
    // At rest, audio that starts shows within one rest period; a parameter
    // changed on the message thread brings the fast period back at once, one
    // changed elsewhere at the next refresh.
    static constexpr int refreshIntervalMs = 33;
    static constexpr int restIntervalMs = 250;
    static constexpr int restAfterQuietRefreshes = 30;

    explicit MarvestaPanel (MarvestaProcessor& processor);
    ~MarvestaPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // Refreshes, then picks the period of the next refresh.
    void timerCallback() override;

    // Reads the processor and brings every control, meter, readout and the
    // LEARN lines up to date; repaints only what changed.
    void refreshFromProcessor();
    bool isMasterMode() const;
    // Binds the TARGET knob to "targetLufs" (MASTER) or "targetGr" (MIX)
    // when the mode differs from the one it is bound for.
    void updateTargetBinding (bool master);
    // Sets "mode" (0 MIX, 1 MASTER) inside a change gesture, then refreshes.
    void setModeParameter (int mode);

    // The help key under the pointer: the nearest mapped component from the
    // source up, else a painted zone; handed to the help bar when it changed.
    void updateHelpKey (juce::Point<int> position, juce::Component* source);

    // The five readouts that the refresh keeps up to date and paint writes.
    using Readout = marvesta::ui::Readout;

    // The text of a readout as paint writes it.
    juce::String getReadoutText (Readout readout) const;

    // Shows the window-size item (1 to 7) without notification: the editor
    // tells the panel which scale it applied.
    void selectSizeItem (int itemId);

    void setUpKnob (QuillsongKnob& knob, const juce::String& componentId, juce::Colour accent);
    void setUpLedButton (QuillsongLedButton& button, const juce::String& componentId,
                         juce::Colour ledColour, float labelFontSize);

    // The six buttons' click handlers.
    void onLearnClicked();
    void onMixClicked();
    void onMasterClicked();
    void onQuickTargetClicked (float targetLufs);

    // The quick targets of btnQuick 0, 1 and 2, in LUFS.
    static constexpr std::array<float, 3> quickTargets { -14.0f, -11.0f, -9.0f };

    // Passes the mouse moves of every nested child to the panel.
    class ChildMouseForwarder : public juce::MouseListener
    {
    public:
        explicit ChildMouseForwarder (MarvestaPanel& owner) : panel (&owner) {}
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        MarvestaPanel* panel;
    };

    // Called with the scale the user picks; the editor installs it.
    std::function<void (float)> onScaleChange;

private:
    MarvestaProcessor& processor;
    ThemeFontLoader themeFonts;
    std::unique_ptr<juce::Drawable> logo;
    QuillsongLookAndFeel lookAndFeel;
    juce::ComboBox uiSize;
    quillsong::hardware::ProductInfo productInfo { "marvesta", marvesta::productVersion, "free" };
    quillsong::hardware::HeaderLink manualLink;
    quillsong::hardware::HeaderLink feedbackLink;
    quillsong::PresetBar presetBar;
    QuillsongHardwareKnob knobGain { 0, 3, 0 };
    QuillsongHardwareKnob knobTarget { 2, 0, 0 };
    QuillsongHardwareKnob knobCeiling { 4, 0, 0 };
    QuillsongHardwareKnob knobWeight { 4, 0, 0 };
    QuillsongHardwareKnob knobRelease { 4, 0, 0 };
    QuillsongLedButton btnLearn { "LEARN", "LEARN", {} };
    QuillsongLedButton btnDelta { "DELTA", "DELTA", {} };
    QuillsongLedButton btnMatch { "MATCH", "MATCH", {} };
    QuillsongLedButton btnBypass { "BYPASS", "BYPASS", {} };
    QuillsongLedButton btnMix { "MIX", "MIX", {} };
    QuillsongLedButton btnMaster { "MASTER", "MASTER", {} };
    std::array<QuillsongLedButton, 3> btnQuick {{ { "-14", "-14", {} },
                                                  { "-11", "-11", {} },
                                                  { "-9", "-9", {} } }};
    juce::Label learnStatusLine1;
    juce::Label learnStatusLine2;
    juce::Label lblTarget;
    marvesta::ui::Meter meterIn { marvesta::ui::MeterKind::loudness };
    marvesta::ui::Meter meterGr { marvesta::ui::MeterKind::gainReduction };
    marvesta::ui::Meter meterOut { marvesta::ui::MeterKind::loudness };
    quillsong::InfoBar infoBar;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> gainAttachment, targetAttachment, ceilingAttachment,
                                      weightAttachment, releaseAttachment;
    std::unique_ptr<ButtonAttachment> deltaAttachment, matchLevelAttachment, bypassAttachment;

    int cachedMasterMode = -1;
    float inShortTermLufs = 0.0f, outShortTermLufs = 0.0f, outIntegratedLufs = 0.0f,
          outTruePeakDbtp = 0.0f, grDb = 0.0f;
    // What paint writes for the five readouts: their texts as of the last
    // refresh, made again only when a value changed.
    std::array<juce::String, marvesta::ui::numReadouts> readoutTexts;
    double learnStartTimeMs = 0.0;
    int lastLearnState = 0;
    ChildMouseForwarder childMouseForwarder { *this };

    // Sets a parameter in real units inside its own change gesture (snapped
    // to its step and range), then refreshes.
    void setParameterFromButton (const char* parameterId, float value);
    // A readout's value, and its text for a value.
    float readoutValue (Readout readout) const;
    static juce::String readoutText (Readout readout, float value);

    // The refresh's parts: MIX, MASTER and the quick targets for the mode
    // and target; the meters and the readouts' values as the processor has
    // them; the LEARN button and lines; and a repaint of the readouts whose
    // text changed since the values shown before.
    void refreshModeButtons (bool master, float targetLufs);
    void refreshMetersAndReadouts (bool master, float targetLufs, float targetGr);
    void refreshLearnLines();
    void repaintChangedReadouts (const std::array<float, marvesta::ui::numReadouts>& shownValues);

    // The constructor's parts: each sets up one group of children.
    void setUpHeader();
    void setUpKnobs();
    void setUpButtons();
    void setUpLearnLines();
    void setUpMeters();

    // The knob whose open value editor the component is, or null.
    QuillsongKnob* knobOwningValueEditor (const juce::Component* component);
    void onUiSizeChanged();

    bool closing = false;   // set first thing in the destructor

    // The refresh's pace: how many refreshes in a row found nothing that
    // could change, and whether a parameter moved since the last one (set
    // from any thread).
    int quietRefreshes = 0;
    std::atomic<bool> parameterMoved { false };
    // The three meters' levels and the five readout values, as a refresh
    // read them.
    std::array<float, 8> shownLevels() const;
    bool somethingCanChange (const std::array<float, 8>& levelsBefore);
    void refreshAtFullRate();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvestaPanel)
};
