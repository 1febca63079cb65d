#include "presets/PresetBar.h"

#include "presets/NameLimitFilter.h"
#include "theme/MenuKeyBlocker.h"
#include "theme/QuillsongTheme.h"
#include "theme/TextWidth.h"
#include "widgets/MomentaryFocusLoss.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quillsong
{
namespace
{
    const juce::Colour& accent = QuillsongTheme::accentColour;
    const juce::Colour& lightText = QuillsongTheme::lightTextColour;
    const juce::Colour& dimGlyph = QuillsongTheme::darkGreyBlueColour;
    const juce::Colour displayBlack { 0xff0a0a0b };
    const juce::Colour darkLine { 0xff2a2a34 };
    const juce::Colour questionRed { 0xffe04848 };

    const juce::String noPresetName { "(no preset)" };

    // "F03", "U12", "U100": a letter and a number of at least two digits.
    juce::String slotText (const char* letter, int number)
    {
        return juce::String (letter) + juce::String (number).paddedLeft ('0', 2);
    }

    // A text rectangle goes to whole pixels before it is drawn.
    juce::Rectangle<int> whole (float x, float y, float w, float h)
    {
        return juce::Rectangle<float> (x, y, w, h).toNearestInt();
    }

    struct StampColours
    {
        juce::Colour stripe, text;
    };

    StampColours stampColours (PresetBar::StampKind kind, bool enabled)
    {
        switch (kind)
        {
            case PresetBar::save:  return enabled ? StampColours { accent, lightText } : StampColours { dimGlyph, dimGlyph };
            case PresetBar::del:   return enabled ? StampColours { juce::Colour (0xffe8c03d), juce::Colour (0xffe8c03d) }
                                                  : StampColours { dimGlyph, dimGlyph };
            case PresetBar::yes:   return { questionRed, questionRed };
            case PresetBar::no:    return { dimGlyph, lightText };
        }
        return { dimGlyph, dimGlyph };
    }

    // A chosen file as a chooser's patterns want it: kept when its name
    // matches one of them (as file names compare on this system), else with
    // the extension of the first "*.ext" pattern appended. Appended, not put
    // in place of an extension: "Loud v1.2" is a name, not "Loud v1" in the
    // format ".2".
    juce::File withPatternExtension (const juce::File& chosen, const juce::String& filePatterns)
    {
        juce::StringArray patterns;
        patterns.addTokens (filePatterns, ";,", "\"'");
        patterns.trim();
        patterns.removeEmptyStrings();

        const auto name = chosen.getFileName();
        const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
        for (const auto& pattern : patterns)
            if (name.matchesWildcard (pattern, ignoreCase))
                return chosen;

        for (const auto& pattern : patterns)
            if (pattern.startsWith ("*.") && ! pattern.substring (1).containsAnyOf ("*?"))
                return chosen.getSiblingFile (name + pattern.substring (1));

        return chosen;
    }
}

//==============================================================================
PresetBar::LcdDisplay::LcdDisplay (PresetBar& ownerToUse) : owner (ownerToUse) {}
PresetBar::LcdDisplay::~LcdDisplay() = default;

void PresetBar::LcdDisplay::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetBar::LcdDisplay::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PresetBar::LcdDisplay::mouseDown (const juce::MouseEvent&)
{
    owner.showPresetMenu();
}

void PresetBar::LcdDisplay::paint (juce::Graphics& g)
{
    auto& source = owner.source;
    const int W = getWidth();
    const int H = getHeight();

    g.setColour (displayBlack.darker (0.15f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 3.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawHorizontalLine (1, 2.0f, (float) W - 2.0f);

    g.setColour (accent.withAlpha (hovered ? 0.95f : 0.65f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (W - 1, 0), (float) std::max (H - 1, 0), 3.0f, 1.0f);

    // The slot badge. The factory count is asked again for a user preset's
    // number rather than kept, so one paint sees one answer per question.
    const int index = source.getCurrentPresetIndex();
    juce::String badge ("---");
    if (index >= 0)
        badge = index < source.getNumFactoryPresets() ? slotText ("F", index + 1)
                                                      : slotText ("U", index - source.getNumFactoryPresets() + 1);

    const int bw = std::min (W, 40);
    const juce::Rectangle<int> badgeBox (4, 3, std::max (bw - 8, 0), std::max (H - 6, 0));
    g.setColour (accent.withAlpha (0.16f));
    g.fillRoundedRectangle (badgeBox.toFloat(), 2.0f);

    g.setColour (accent);
    g.setFont (QuillsongTheme::getLedFont (12.0f));
    g.drawText (badge, badgeBox, juce::Justification::centred, false);

    g.setColour (darkLine);
    g.drawVerticalLine (badgeBox.getRight() + 3, 4.0f, (float) H - 4.0f);

    const int nx = bw + 16;
    int nw = std::max (std::max (W - bw - 16, 0) - 8, 0);

    if (source.isCurrentPresetPro())
    {
        const int pw = std::min (nw, 32);
        const int px = nx + nw - pw + (pw - 30) / 2;
        const int py = (H - 14) / 2;
        const juce::Colour& violet = QuillsongTheme::violetColour;

        g.setColour (violet.withAlpha (0.15f));
        g.fillRoundedRectangle ((float) px, (float) py, 30.0f, 14.0f, 3.0f);
        g.setColour (violet);
        g.drawRoundedRectangle ((float) px + 0.5f, (float) py + 0.5f, 29.0f, 13.0f, 3.0f, 1.0f);
        g.setColour (juce::Colour (0xffc4b5fd));
        g.setFont (QuillsongTheme::getLedFont (12.0f));
        g.drawText ("PRO", juce::Rectangle<int> (px, py, 30, 14), juce::Justification::centred, false);

        nw = (nw - pw) - std::min (nw - pw, 4);
    }

    auto name = source.getCurrentPresetName();
    if (name.isEmpty())
        name = noPresetName;

    const auto nameFont = QuillsongTheme::getBoldFont (12.5f);
    g.setColour (lightText);
    g.setFont (nameFont);

    if (! source.isCurrentPresetModified())
    {
        g.drawText (name, juce::Rectangle<int> (nx, 0, nw, H), juce::Justification::centredLeft, true);
        return;
    }

    // The mark follows the name at 4 px, or stands at the end of the name
    // area when the name had to be cut.
    const int nw2 = std::max (nw - 16, 0);
    g.drawText (name, juce::Rectangle<int> (nx, 0, nw2, H), juce::Justification::centredLeft, true);

    const float tw = textWidth (nameFont, name);
    const float sx = std::min ((float) (nx + nw2), (float) nx + tw + 4.0f);
    g.setColour (accent);
    g.setFont (QuillsongTheme::getBoldFont (18.0f));
    g.drawText ("*", whole (sx, 2.0f, 16.0f, (float) H), juce::Justification::centredLeft, false);
}

//==============================================================================
PresetBar::ChevronButton::ChevronButton (const juce::String& textToUse)
    : juce::Button (juce::String()), text (textToUse)
{
    // No key may step a preset.
    setWantsKeyboardFocus (false);
}

PresetBar::ChevronButton::~ChevronButton() = default;

void PresetBar::ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (darkLine.withAlpha (highlighted ? 0.9f : 0.55f));
    g.drawHorizontalLine (getHeight() - 1, 4.0f, W - 4.0f);

    g.setColour (down ? accent : highlighted ? lightText : dimGlyph);

    const float cx = W / 2.0f;
    const float cy = H / 2.0f;
    const float tip = text == "<" ? -2.4f : 2.4f;
    juce::Path glyph;
    glyph.startNewSubPath (cx - tip, cy - 4.0f);
    glyph.lineTo (cx + tip, cy);
    glyph.lineTo (cx - tip, cy + 4.0f);
    g.strokePath (glyph, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
PresetBar::StampButton::StampButton (const juce::String& textToUse, StampKind kindToUse)
    : juce::Button (textToUse), text (textToUse), kind (kindToUse)
{
    // No key may save, delete or confirm.
    setWantsKeyboardFocus (false);
}

PresetBar::StampButton::~StampButton() = default;

void PresetBar::StampButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int W = getWidth();
    const int H = getHeight();
    const bool enabled = isEnabled();
    const auto colours = stampColours (kind, enabled);

    const juce::Colour light (0xff1e1e26), dark (0xff111114);
    g.setGradientFill (juce::ColourGradient (down ? dark : light, 0.0f, 0.0f,
                                             down ? light : dark, 0.0f, (float) H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 2.5f);

    g.setColour (colours.stripe.withAlpha (highlighted ? 1.0f : 0.85f));
    g.fillRect (1, 0, std::max (W - 2, 0), std::min (H, down ? 2 : 3));

    g.setColour (accent.withAlpha (enabled ? 0.65f : 0.3f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (W - 1, 0), (float) std::max (H - 1, 0), 2.5f, 1.0f);

    g.setColour (colours.text);
    g.setFont (QuillsongTheme::getBoldFont (13.0f));
    g.drawText (text, juce::Rectangle<int> (0, 0, W, H), juce::Justification::centred, false);
}

//==============================================================================
void PresetBar::MenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (accent.withAlpha (0.65f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void PresetBar::MenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    g.setColour (accent.withAlpha (0.12f));
    g.fillRect (area);

    g.setColour (accent);
    g.setFont (QuillsongTheme::getBoldFont (12.0f));
    const juce::Rectangle<int> textArea (area.getX() + 8, area.getY(), std::max (area.getWidth() - 16, 0),
                                         area.getHeight());
    g.drawText (sectionName, textArea, juce::Justification::centredLeft, true);
}

void PresetBar::MenuLook::preparePopupMenuWindow (juce::Component& menuWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (menuWindow);
    MenuKeyBlocker::attachTo (menuWindow);
}

juce::Font PresetBar::MenuLook::getPopupMenuFont()
{
    // The menu lists preset names as their users typed them, so its items
    // take the theme's regular face like every other text: the machine's
    // default face may not have their characters, or may not be there.
    return QuillsongTheme::getRegularFont (13.0f);
}

//==============================================================================
int PresetBar::userMenuItemId (int n) noexcept
{
    return n < maxUserItemsInBaseRange ? userItemIdBase + n : userOverflowItemIdBase + n;
}

PresetBar::PresetBar (PresetSource& sourceToUse)
    : source (sourceToUse), lcd (*this)
{
    menuLook.setColour (juce::PopupMenu::backgroundColourId, displayBlack.darker (0.1f));
    menuLook.setColour (juce::PopupMenu::textColourId, lightText);
    menuLook.setColour (juce::PopupMenu::headerTextColourId, accent);
    menuLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.22f));
    menuLook.setColour (juce::PopupMenu::highlightedTextColourId, lightText);

    setOpaque (false);
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (lcd);

    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    // These buttons take no keyboard focus, so a press on one of them cannot
    // take it from the name editor; the bar hears their presses and ends the
    // naming itself (mouseDown).
    for (auto* button : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &saveButton, &deleteButton })
        button->addMouseListener (this, false);

    saveButton.onClick = [this]
    {
        if (! pressOnSaveEndedNaming)
            beginSave();
    };
    saveButton.setEnabled (source.canSaveUserPresets());
    addAndMakeVisible (saveButton);

    deleteButton.onClick = [this] { confirmDeleteCurrent(); };
    deleteButton.setEnabled (false);
    addAndMakeVisible (deleteButton);

    yesButton.onClick = [this] { confirmYes(); };
    noButton.onClick = [this] { hideConfirmation(); };
    addChildComponent (yesButton);
    addChildComponent (noButton);

    nameEditor.setFont (QuillsongTheme::getBoldFont (12.5f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, displayBlack.darker (0.15f));
    nameEditor.setColour (juce::TextEditor::textColourId, lightText);
    nameEditor.setColour (juce::TextEditor::outlineColourId, accent.withAlpha (0.65f));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    nameEditor.setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.3f));
    nameEditor.setIndents (8, 4);
    // The editor takes no character that the source could not keep in the
    // saved preset's name.
    nameEditor.setInputFilter (new NameLimitFilter ([this] (const juce::String& name)
                                                    { return source.canSaveWholePresetName (name); }),
                               true);

    // The editor posts its keys and focus loss as messages, so these may
    // arrive at any later time.
    juce::Component::SafePointer<PresetBar> safeThis (this);
    nameEditor.onReturnKey = [safeThis] { if (safeThis != nullptr) safeThis->commitSave(); };
    nameEditor.onEscapeKey = [safeThis] { if (safeThis != nullptr) safeThis->cancelSave(); };
    // A click into the field while naming must not end it, though a window
    // manager may take the window's focus away for it.
    nameEditor.onFocusLost = [safeThis]
    {
        if (safeThis != nullptr && ! isMomentaryFocusLoss (safeThis->nameEditor))
            safeThis->cancelSave();
    };
    addChildComponent (nameEditor);

    messageLabel.setFont (QuillsongTheme::getBoldFont (12.5f));
    messageLabel.setColour (juce::Label::textColourId, questionRed);
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (messageLabel);

    source.onPresetsChanged = [this] { refresh(); };
    refresh();
    startTimerHz (8);
}

PresetBar::~PresetBar()
{
    stopTimer();
    source.onPresetsChanged = nullptr;

    // A menu of this bar still on screen would outlive its display and its
    // look; close it (its result then arrives with nobody to act on it).
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

void PresetBar::paint (juce::Graphics&)
{
    // Only the children draw.
}

void PresetBar::mouseDown (const juce::MouseEvent& e)
{
    // A press on a chevron, SAVE or DEL (the bar takes no clicks of its own)
    // ends the naming before the button's click acts: the confirmation of
    // DEL must never find the editor, nor the display that cancelSave shows.
    // A press on SAVE confirms the typed name, as Return does; its click
    // then opens no new naming.
    pressOnSaveEndedNaming = e.eventComponent == &saveButton && nameEditor.isVisible();
    if (pressOnSaveEndedNaming)
        commitSave();
    else
        cancelSave();
}

void PresetBar::mouseUp (const juce::MouseEvent&)
{
    // The click, if the press ended in one, has been handled (a release off
    // the button makes none); a click that comes without a press, as a
    // screen reader's does, begins a naming.
    pressOnSaveEndedNaming = false;
}

void PresetBar::resized()
{
    const auto area = getLocalBounds();
    const int x = area.getX();
    const int y = area.getY();
    const int W = area.getWidth();
    const int H = area.getHeight();

    const int h = H > 36 ? 28 : H;
    const int top = H > 36 ? y + (H - 28) / 2 : y;

    // The row is right-aligned; a bar narrower than the row lets it start
    // left of the bar.
    const int d = std::max ((W - 168) / 2, 120);
    const int left = x + W - (d + 168);

    prevButton.setBounds (left, top, 22, h);
    lcd.setBounds (left + 28, top, d, h);
    nameEditor.setBounds (left + 28, top + 1, d, h - 2);
    nextButton.setBounds (left + 34 + d, top, 22, h);
    saveButton.setBounds (left + 62 + d, top, 50, h);
    deleteButton.setBounds (left + 118 + d, top, 50, h);

    messageLabel.setBounds (left, top, d + 62, h);

    // YES takes SAVE's place and NO takes DEL's, so the question fits inside
    // the bar and a second click on DEL lands on NO.
    yesButton.setBounds (left + 62 + d, top, 50, h);
    noButton.setBounds (left + 118 + d, top, 50, h);
}

void PresetBar::timerCallback()
{
    checkMarks();
}

void PresetBar::setPollsMarks (bool shouldPoll)
{
    if (! shouldPoll)
        stopTimer();
    else if (! isTimerRunning())
        startTimerHz (8);
}

void PresetBar::checkMarks()
{
    const bool modified = source.isCurrentPresetModified();
    const bool pro = source.isCurrentPresetPro();

    if (modified != lastModified || pro != lastPro)
    {
        lastModified = modified;
        lastPro = pro;
        lcd.repaint();
    }
}

void PresetBar::refresh()
{
    bool canDelete = false;
    if (source.canSaveUserPresets())
    {
        const int index = source.getCurrentPresetIndex();
        canDelete = index < 0 || index >= source.getNumFactoryPresets();
    }
    deleteButton.setEnabled (canDelete);
    lcd.repaint();
}

//==============================================================================
void PresetBar::showPresetMenu()
{
    auto menu = buildPresetMenu();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&lcd)
                             .withMinimumWidth (lcd.getWidth())
                             .withStandardItemHeight (22);

    ++openMenus;
    juce::Component::SafePointer<PresetBar> safeThis (this);
    menu.showMenuAsync (options, [safeThis] (int id)
    {
        if (safeThis == nullptr)
            return;
        --safeThis->openMenus;
        safeThis->handleMenuResult (id);
    });
}

juce::PopupMenu PresetBar::buildPresetMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);

    // Factory presets of one pack share a sub-menu, in the order in which the
    // packs first appear; presets without a pack stand alone.
    struct Group
    {
        juce::String name;
        std::vector<int> presets;
    };
    std::vector<Group> groups;

    const int factoryCount = source.getNumFactoryPresets();
    for (int i = 0; i < factoryCount; ++i)
    {
        const auto pack = source.getPresetPackName (i);
        auto group = pack.isEmpty() ? groups.end()
                                    : std::find_if (groups.begin(), groups.end(),
                                                    [&pack] (const Group& g) { return g.name == pack; });
        if (group != groups.end())
            group->presets.push_back (i);
        else
            groups.push_back ({ pack, { i } });
    }

    packNames.clear();
    menu.addSectionHeader ("FACTORY");

    for (const auto& group : groups)
    {
        if (group.name.isEmpty())
        {
            menu.addItem (makeFactoryMenuItem (group.presets.front()));
            continue;
        }

        juce::PopupMenu packMenu;
        packMenu.setLookAndFeel (&menuLook);
        for (const int index : group.presets)
            packMenu.addItem (makeFactoryMenuItem (index));

        const bool containsCurrent = std::any_of (group.presets.begin(), group.presets.end(),
                                                  [this] (int index) { return index == source.getCurrentPresetIndex(); });

        packNames.add (group.name);
        if (source.canDeletePresetPack (group.name))
        {
            packMenu.addSeparator();
            packMenu.addItem (deletePackItemIdBase - 1 + packNames.size(), "Delete this pack...", true, false);
        }

        menu.addSubMenu (group.name, packMenu, true, std::unique_ptr<juce::Drawable>(), containsCurrent, 0);
    }

    const int userCount = source.getNumPresets() - factoryCount;
    if (userCount > 0)
    {
        menu.addSeparator();
        menu.addSectionHeader ("USER");
        for (int n = 0; n < userCount; ++n)
        {
            const auto name = source.getPresetName (factoryCount + n);
            menu.addItem (userMenuItemId (n), slotText ("U", n + 1) + "  " + name, true,
                          factoryCount + n == source.getCurrentPresetIndex());
        }
    }

    if (source.canImportExport())
    {
        menu.addSeparator();
        if (source.canExportCurrentPreset())
            menu.addItem (exportItemId, "Export current...", true, false);
        menu.addItem (importItemId, "Import...", true, false);
    }

    return menu;
}

juce::PopupMenu::Item PresetBar::makeFactoryMenuItem (int index)
{
    const auto name = source.getPresetName (index);
    juce::PopupMenu::Item item (slotText ("F", index + 1) + "  " + name);
    item.itemID = factoryItemIdBase + index;
    item.isTicked = index == source.getCurrentPresetIndex();
    item.isEnabled = true;
    return item;
}

void PresetBar::handleMenuResult (int id)
{
    if (id < 1)
        return;

    if (id < userItemIdBase)
    {
        source.loadPreset (id - factoryItemIdBase);
        return;
    }

    if (id < userItemIdBase + maxUserItemsInBaseRange)
    {
        source.loadPreset (source.getNumFactoryPresets() + id - userItemIdBase);
        return;
    }

    if (id == exportItemId)
    {
        exportPreset();
        return;
    }

    if (id == importItemId)
    {
        importPreset();
        return;
    }

    if (id >= userOverflowItemIdBase + maxUserItemsInBaseRange)
    {
        source.loadPreset (source.getNumFactoryPresets() + id - userOverflowItemIdBase);
        return;
    }

    if (id >= deletePackItemIdBase && id - deletePackItemIdBase < packNames.size())
    {
        const auto pack = packNames[id - deletePackItemIdBase];
        showConfirmation ("DELETE PACK  \"" + pack + "\"  ?", pack, {});
    }
}

void PresetBar::stepPreset (int direction)
{
    if (direction < 0)
        source.loadPreviousPreset();
    else
        source.loadNextPreset();
}

//==============================================================================
void PresetBar::beginSave()
{
    lcd.setVisible (false);
    nameEditor.setText ({}, false);
    nameEditor.setVisible (true);
    nameEditor.grabKeyboardFocus();
}

void PresetBar::commitSave()
{
    // Return and the focus loss that hiding the editor causes both arrive
    // later as messages; only the first one that finds the editor open acts.
    if (! nameEditor.isVisible())
        return;

    const auto name = nameEditor.getText().trim();
    nameEditor.setVisible (false);
    lcd.setVisible (true);

    if (name.isNotEmpty())
        source.saveUserPreset (name);
}

void PresetBar::cancelSave()
{
    if (! nameEditor.isVisible())
        return;

    nameEditor.setVisible (false);
    lcd.setVisible (true);
}

//==============================================================================
void PresetBar::confirmDeleteCurrent()
{
    const int index = source.getCurrentPresetIndex();
    if (index >= 0 && index < source.getNumFactoryPresets())
        return;

    auto name = source.getCurrentPresetName();
    if (name.isEmpty())
        name = noPresetName;

    // The question is about this preset: YES deletes no pack and writes no file.
    showConfirmation ("DELETE  \"" + name + "\"  ?", {}, {});
}

void PresetBar::confirmYes()
{
    if (pendingExportFile != juce::File())
        source.exportPresetToFile (pendingExportFile);
    else if (pendingPackName.isNotEmpty())
        source.deletePresetPack (pendingPackName);
    else
        source.deleteCurrentUserPreset();

    hideConfirmation();
}

void PresetBar::hideConfirmation()
{
    pendingPackName.clear();
    pendingExportFile = juce::File();

    messageLabel.setVisible (false);
    yesButton.setVisible (false);
    noButton.setVisible (false);

    prevButton.setVisible (true);
    lcd.setVisible (true);
    nextButton.setVisible (true);
    saveButton.setVisible (true);
    deleteButton.setVisible (true);
}

void PresetBar::showConfirmation (const juce::String& question, const juce::String& packName,
                                  const juce::File& exportFile)
{
    // The question replaces the whole row, a naming in progress included,
    // and any question before it.
    cancelSave();
    pendingPackName = packName;
    pendingExportFile = exportFile;
    messageLabel.setText (question, juce::dontSendNotification);

    prevButton.setVisible (false);
    lcd.setVisible (false);
    nextButton.setVisible (false);
    saveButton.setVisible (false);
    deleteButton.setVisible (false);

    messageLabel.setVisible (true);
    yesButton.setVisible (true);
    noButton.setVisible (true);
}

//==============================================================================
void PresetBar::exportPreset()
{
    auto name = juce::File::createLegalFileName (source.getCurrentPresetName());
    if (name.isEmpty())
        name = "preset";

    FileChooserRequest request;
    request.title = "Export preset";
    request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name);
    request.filePatterns = source.getPresetFileWildcard();
    request.flags = juce::FileBrowserComponent::saveMode
                  | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    juce::Component::SafePointer<PresetBar> safeThis (this);
    launchChooser (request, [safeThis, patterns = request.filePatterns] (const juce::File& chosen)
    {
        if (safeThis != nullptr && chosen != juce::File())
            safeThis->exportTo (chosen, patterns);
    });
}

void PresetBar::exportTo (const juce::File& chosen, const juce::String& filePatterns)
{
    // Not every dialog adds the extension to a typed name (JUCE's own
    // browser does not), and a file without it is missing from the import
    // dialog's list and from the user folder's.
    const auto file = withPatternExtension (chosen, filePatterns);

    // The dialog asked before its own name replaced a file, not before this
    // one did.
    if (file != chosen && file.exists())
    {
        showConfirmation ("REPLACE  \"" + file.getFileName() + "\"  ?", {}, file);
        return;
    }

    source.exportPresetToFile (file);
}

void PresetBar::importPreset()
{
    FileChooserRequest request;
    request.title = "Import preset";
    request.filePatterns = source.getPresetFileWildcard();
    request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    juce::Component::SafePointer<PresetBar> safeThis (this);
    launchChooser (request, [safeThis] (const juce::File& chosen)
    {
        if (safeThis != nullptr && chosen.existsAsFile() && safeThis->source.importPresetFromFile (chosen))
            safeThis->refresh();
    });
}

void PresetBar::launchChooser (const FileChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    // The new chooser replaces (and so closes) the previous one.
    chooserTypeface.emplace();
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory,
                                                       request.filePatterns, request.useNativeDialog,
                                                       request.treatFilePackagesAsDirectories, nullptr);

    if (fileChooserLauncher != nullptr)
    {
        fileChooserLauncher (*fileChooser, request, std::move (onChosen));
        return;
    }

    fileChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
    {
        onChosen (chooser.getResult());
    });
}
}
