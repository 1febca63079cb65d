#include "kit/presets/PresetBar.h"

#include "kit/presets/NameLimitFilter.h"
#include "kit/presets/PresetBarStyle.h"
#include "kit/theme/QuillsongTheme.h"
#include "kit/widgets/MomentaryFocusLoss.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace quillsong
{
using namespace presetbarstyle;

namespace
{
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
int PresetBar::userMenuItemId (int n) noexcept
{
    return n < maxUserItemsInBaseRange ? userItemIdBase + n : userOverflowItemIdBase + n;
}

PresetBar::PresetBar (PresetSource& sourceToUse)
    : source (sourceToUse), lcd (sourceToUse, [this] { showPresetMenu(); })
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
