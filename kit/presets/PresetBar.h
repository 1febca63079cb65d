#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "ports/PresetSource.h"
#include "kit/presets/ChevronButton.h"
#include "kit/presets/PresetDisplay.h"
#include "kit/presets/PresetMenuLook.h"
#include "kit/presets/StampButton.h"
#include "kit/theme/DefaultTypefaceLoan.h"

namespace quillsong
{
    // The kit's one-row preset browser: "<", a display with the current
    // preset's slot badge, name and modified mark, ">", and the SAVE and DEL
    // stamps. A click on the display opens the preset menu; SAVE lays a name
    // editor over the display, and Return or SAVE again saves the typed
    // name; DEL (and "Delete this pack...") swaps the row for a red YES/NO
    // question, as does an export about to replace a file that its dialog
    // did not ask about. Keys reach only the name editor, and Escape an open
    // menu: the buttons take no keyboard focus and the menu ignores every
    // other key. (A button holding the focus would also get it back from
    // JUCE whenever the plug-in's window regains the X focus after a click,
    // taking it from the name editor while a name is typed.)
    //
    // The bar stores no presets: every question and action goes through the
    // PresetSource, which must outlive the bar. The bar installs its refresh
    // as the source's onPresetsChanged and relies on the source to call it
    // after each change; it also polls the source 8 times a second for the
    // modified and PRO marks, unless its owner checks them itself
    // (setPollsMarks). Message thread only.
    class PresetBar : public juce::Component,
                      public juce::Timer
    {
    public:
        // What an export or import asks the file chooser for.
        struct FileChooserRequest
        {
            juce::String title;
            juce::File initialFileOrDirectory;
            juce::String filePatterns;
            bool useNativeDialog = true;
            bool treatFilePackagesAsDirectories = false;
            int flags = 0;
        };

        // Shows a chooser and later calls back with the chosen file (the
        // empty file when the dialog was cancelled).
        using FileChooserLauncher = std::function<void (juce::FileChooser&, const FileChooserRequest&,
                                                        std::function<void (const juce::File&)>)>;

        // Menu item IDs. User preset n (from 0) gets userItemIdBase + n while
        // n < maxUserItemsInBaseRange; the presets after those continue at
        // userOverflowItemIdBase + n, clear of every other ID, so that no user
        // preset is ever left out of the menu.
        static constexpr int factoryItemIdBase = 1;
        static constexpr int userItemIdBase = 1001;
        static constexpr int maxUserItemsInBaseRange = 999;
        static constexpr int exportItemId = 2001;
        static constexpr int importItemId = 2002;
        static constexpr int deletePackItemIdBase = 3001;
        static constexpr int userOverflowItemIdBase = 1000001;

        // The menu item ID of user preset n (counted from 0 after the factory
        // presets).
        static int userMenuItemId (int n) noexcept;

        explicit PresetBar (PresetSource& source);
        ~PresetBar() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        // A press on a chevron, SAVE or DEL ends the naming: SAVE saves the
        // typed name, the others drop it.
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        // The 8 Hz poll of the modified and PRO marks.
        void timerCallback() override;
        // Looks at the modified and PRO marks now and repaints the display
        // when one changed: what each poll does.
        void checkMarks();
        // Whether the bar polls the marks itself (from construction). An
        // owner that calls checkMarks from a refresh of its own turns the
        // poll off, so the bar adds no wake-ups of its own.
        void setPollsMarks (bool shouldPoll);

        // Updates DEL's enabled state and repaints the display: the bar's
        // reaction to any change of the presets.
        void refresh();

        // The preset menu.
        void showPresetMenu();
        juce::PopupMenu buildPresetMenu();
        juce::PopupMenu::Item makeFactoryMenuItem (int index);
        void handleMenuResult (int id);

        // The chevrons: direction < 0 steps back, otherwise forward.
        void stepPreset (int direction);

        // Naming: SAVE, then Return or SAVE (commit), or Escape and focus loss
        // (cancel).
        void beginSave();
        void commitSave();
        void cancelSave();

        // Deleting: DEL asks, YES deletes, NO (and the end of YES) closes the
        // question. YES also answers an export's question about replacing a
        // file.
        void confirmDeleteCurrent();
        void confirmYes();
        void hideConfirmation();

        // The menu's "Export current..." and "Import...". An export always
        // writes a file of the source's pattern: a chosen name without the
        // pattern's extension gets it, and the bar asks before that name
        // replaces a file.
        void exportPreset();
        void importPreset();

        // The look of the preset menu and its sub-menus, with the bar's
        // colours; the owner may restyle it.
        PresetMenuLook& getMenuLook() noexcept { return menuLook; }

        // Replaces the chooser's own dialog, for example with a fake in tests.
        void setFileChooserLauncher (FileChooserLauncher launcher) { fileChooserLauncher = std::move (launcher); }

    private:
        // The bar's parts and bookkeeping, in this order.
        PresetSource& source;
        PresetDisplay lcd;
        ChevronButton prevButton { "<" };
        ChevronButton nextButton { ">" };
        StampButton saveButton { "SAVE", StampKind::save };
        StampButton deleteButton { "DEL", StampKind::del };
        StampButton yesButton { "YES", StampKind::yes };
        StampButton noButton { "NO", StampKind::no };
        juce::TextEditor nameEditor;
        juce::Label messageLabel;
        PresetMenuLook menuLook;
        juce::StringArray packNames;
        juce::String pendingPackName;
        // JUCE's own file browser, shown where the system has no file
        // dialog, draws the file names in the theme's face; the loan outlives
        // the chooser.
        std::optional<DefaultTypefaceLoan> chooserTypeface;
        std::unique_ptr<juce::FileChooser> fileChooser;
        bool lastModified = false;
        bool lastPro = false;

        // Shows the export and import choosers; empty means the chooser's own
        // asynchronous dialog.
        FileChooserLauncher fileChooserLauncher;

        // Replaces the row with the question; YES then deletes the pack when
        // one is named, writes the export file when one is given, and deletes
        // the current preset otherwise.
        void showConfirmation (const juce::String& question, const juce::String& packName,
                               const juce::File& exportFile);
        void launchChooser (const FileChooserRequest&, std::function<void (const juce::File&)> onChosen);

        // Menus this bar opened whose results have not come back yet.
        int openMenus = 0;

        // The file that the export's question offers to replace; YES writes it.
        juce::File pendingExportFile;

        // Set by a press on SAVE that saved the typed name, so that the click
        // it ends in opens no new naming.
        bool pressOnSaveEndedNaming = false;

        void exportTo (const juce::File& chosen, const juce::String& filePatterns);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
    };
}
