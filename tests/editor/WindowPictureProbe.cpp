// Draws the plug-in window with the software renderer and writes the picture
// as a PNG: marvesta-editor-window-probe OUTPUT.png
//
// JUCE reads the machine's fonts once per process, so a test runs this probe
// once as it is and once with the font search pointed elsewhere, and compares
// the pictures. They show every kind of text the window draws: the whole
// window with a modified factory preset (LED badge, bold name, mark), LEARN's
// status lines and a Japanese help text; then the preset bar with a user
// preset whose name mixes scripts, while naming one and while asking to
// delete it; and the preset menu's items. Run it with a fresh HOME: it saves
// a user preset there.
#include "tests/support/ChildFinder.h"
#include "tests/editor/EditorTestSupport.h"

#include "editor/HoverHelp.h"
#include "editor/MarvestaEditor.h"
#include "tests/support/ProcessorTestAccess.h"

#include <iostream>

namespace
{
const juce::String typedName = juce::String::fromUTF8 (u8"歌もの用 Żółć Ωμέγα Кириллица € 5 → Master");

juce::Image drawWindow (MarvestaProcessor& processor, const std::function<void (MarvestaPanel&)>& prepare)
{
    MarvestaEditor editor (processor);
    editor.setScale (1.0f);
    auto& panel = editor.getPanel();
    panel.refreshFromProcessor();
    prepare (panel);
    return edtest::render (editor);
}

juce::Image drawMenuItems (quillsong::PresetBar& bar)
{
    auto& look = bar.getMenuLook();
    juce::Image image (juce::Image::ARGB, 300, 96, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
    look.drawPopupMenuSectionHeader (g, { 0, 4, 300, 22 }, "User");
    look.drawPopupMenuItem (g, { 0, 26, 300, 22 }, false, true, false, true, false, typedName, {}, nullptr, nullptr);
    look.drawPopupMenuItem (g, { 0, 48, 300, 22 }, false, true, true, false, false, "Master Thick -11", {}, nullptr,
                            nullptr);
    look.drawPopupMenuItem (g, { 0, 70, 300, 22 }, false, true, false, false, true, "Import...", {}, nullptr,
                            nullptr);
    return image;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: marvesta-editor-window-probe OUTPUT.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::Image sheet (juce::Image::ARGB, 960, 600 + 3 * 40 + 100, true, juce::SoftwareImageType());
    {
        MarvestaProcessor processor;
        edtest::playMusic (processor, 2.0, -9.0f);

        auto& presets = processor.getPresetManager();
        presets.loadPreset (2);
        setParameter (processor, "ceiling", -0.5f);   // modified: the mark after the name

        const auto whole = drawWindow (processor, [] (MarvestaPanel& panel) {
            auto& infoBar = testsupport::childWithId<quillsong::InfoBar> (panel, "infoBar");
            infoBar.message = marvesta::ui::helpTextForKeyInLanguage ("learn", false);
            infoBar.refreshText();
        });

        if (! presets.saveUserPreset (typedName))
        {
            std::cerr << "cannot save the user preset (HOME must be writable)\n";
            return 1;
        }
        const juce::Rectangle<int> barArea { 370, 6, 490, 32 };
        const auto user = drawWindow (processor, [] (MarvestaPanel&) {});
        const auto naming = drawWindow (processor, [] (MarvestaPanel& panel) {
            auto& bar = testsupport::childWithId<quillsong::PresetBar> (panel, "presetBar");
            bar.beginSave();
            testsupport::findChild<juce::TextEditor> (bar).setText (typedName, false);
        });
        const auto confirming = drawWindow (processor, [] (MarvestaPanel& panel) {
            testsupport::childWithId<quillsong::PresetBar> (panel, "presetBar").confirmDeleteCurrent();
        });

        MarvestaEditor editor (processor);
        const auto menu = drawMenuItems (testsupport::childWithId<quillsong::PresetBar> (editor.getPanel(), "presetBar"));

        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (whole, 0, 0);
        int y = 600;
        for (const auto* image : { &user, &naming, &confirming })
        {
            g.drawImageAt (image->getClippedImage (barArea), 0, y);
            y += 40;
        }
        g.drawImageAt (menu, 0, y);
    }

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])));
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
