/*
 * Finds the preset bar's child components by their type, text or kind, and turns what they show
 * into strings that tests can compare. partsOf is the entry point, and modeOf calls it to read
 * which children are visible. The three row strings name the arrangements the tests expect.
 * describe flattens a popup menu into one line per item, recursing into its sub-menus.
 * recordLaunches replaces the bar's file-chooser launcher with one that stores each request and
 * its callback, so a test answers the chooser later by calling onChosen itself.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/ChildFinder.h"
#include "kit/presets/PresetBar.h"

namespace presetbartest
{
    // The bar's parts as anyone looking at the bar finds them among its
    // children: by their types, the chevrons by their texts, the stamps by
    // their kinds. Throws when one is missing.
    struct Parts
    {
        quillsong::PresetDisplay& lcd;
        quillsong::ChevronButton& prevButton;
        quillsong::ChevronButton& nextButton;
        quillsong::StampButton& saveButton;
        quillsong::StampButton& deleteButton;
        quillsong::StampButton& yesButton;
        quillsong::StampButton& noButton;
        juce::TextEditor& nameEditor;
        juce::Label& messageLabel;
    };

    inline Parts partsOf (const quillsong::PresetBar& bar)
    {
        using testsupport::findChild;
        // The two chevrons are told apart by their text and the four stamps by their kind. The
        // display, the name editor and the message label are each taken as findChild's match for
        // their type.
        auto chevron = [&bar] (const char* text) -> quillsong::ChevronButton&
        { return findChild<quillsong::ChevronButton> (bar, [text] (const quillsong::ChevronButton& b) { return b.text == text; }); };
        auto stamp = [&bar] (quillsong::StampKind kind) -> quillsong::StampButton&
        { return findChild<quillsong::StampButton> (bar, [kind] (const quillsong::StampButton& b) { return b.kind == kind; }); };
        return { findChild<quillsong::PresetDisplay> (bar), chevron ("<"), chevron (">"), stamp (quillsong::StampKind::save), stamp (quillsong::StampKind::del),
                 stamp (quillsong::StampKind::yes), stamp (quillsong::StampKind::no), findChild<juce::TextEditor> (bar), findChild<juce::Label> (bar) };
    }

    // The visible children of the bar, in a fixed order; the three modes of
    // the row read as below.
    inline std::string modeOf (const quillsong::PresetBar& bar)
    {
        // Each call searches the bar's children afresh, so the answer reflects visibility at the
        // moment of the call.
        const auto p = partsOf (bar);
        const std::pair<const juce::Component*, const char*> parts[] = {
            { &p.prevButton, "prev" }, { &p.lcd, "lcd" }, { &p.nameEditor, "editor" },
            { &p.nextButton, "next" }, { &p.saveButton, "save" }, { &p.deleteButton, "del" },
            { &p.messageLabel, "message" }, { &p.yesButton, "yes" }, { &p.noButton, "no" },
        };
        // Joins the names of the visible parts with single spaces, in the table's order. For
        // example, with only the message, yes and no visible, the result is "message yes no".
        std::string visible;
        for (auto& [component, name] : parts)
            if (component->isVisible())
                visible += (visible.empty() ? "" : " ") + std::string (name);
        return visible;
    }

    // In the naming row the editor takes the display's place. The confirming row hides everything
    // except the question and its two stamps.
    inline const std::string normalRow = "prev lcd next save del";
    inline const std::string namingRow = "prev editor next save del";
    inline const std::string confirmingRow = "message yes no";

    // One line per menu item: "[HEADER]", "---", "ID TEXT", "sub NAME { ... }",
    // with " (ticked)" and " (disabled)" where they apply.
    inline std::vector<std::string> describe (const juce::PopupMenu& menu)
    {
        std::vector<std::string> lines;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            std::string line;
            // The checks run header, then separator, then sub-menu, so a header is never printed
            // as an item with its ID.
            if (item.isSectionHeader)
                line = "[" + item.text.toStdString() + "]";
            else if (item.isSeparator)
                line = "---";
            else if (item.subMenu != nullptr)
            {
                line = "sub " + item.text.toStdString();
                // A sub-menu's ID is added after '#' only when it is non-zero, so a pack sub-menu
                // reads just "sub Club".
                if (item.itemID != 0)
                    line += " #" + std::to_string (item.itemID);
            }
            else
                line = std::to_string (item.itemID) + " " + item.text.toStdString();

            if (item.isTicked)
                line += " (ticked)";
            // Headers and separators never carry the disabled mark, even though their enabled flag
            // is off.
            if (! item.isEnabled && ! item.isSectionHeader && ! item.isSeparator)
                line += " (disabled)";

            if (item.subMenu != nullptr)
            {
                std::string inner;
                // The sub-menu's items are joined with "; " inside braces on the same line, so a
                // whole pack reads as one string. For example: "sub Radio { 4 F04  Factory 4; ---;
                // 3002 Delete this pack... }".
                for (auto& subLine : describe (*item.subMenu))
                    inner += (inner.empty() ? "" : "; ") + subLine;
                line += " { " + inner + " }";
            }
            lines.push_back (line);
        }
        return lines;
    }

    // What the bar asked of its file chooser, and the way to answer.
    struct ChooserLaunch
    {
        quillsong::PresetBar::FileChooserRequest request;
        std::function<void (const juce::File&)> onChosen;
        // The chooser the bar passed in is kept as a pointer. This lets tests check that the bar
        // still holds it, and that import uses a different chooser from export.
        const juce::FileChooser* chooser = nullptr;
    };

    inline quillsong::PresetBar::FileChooserLauncher recordLaunches (std::vector<ChooserLaunch>& launches)
    {
        return [&launches] (juce::FileChooser& chooser, const quillsong::PresetBar::FileChooserRequest& request,
                            std::function<void (const juce::File&)> onChosen)
        {
            // The launcher only records: nothing happens until the test calls onChosen. Tests pass
            // an empty File to stand for a cancelled dialog.
            launches.push_back ({ request, std::move (onChosen), &chooser });
        };
    }
}
