#pragma once

// Fills the kit theme's four typeface slots from the fonts built into the
// plug-in, replacing whatever faces they held. A panel holds one ahead of its
// widgets, so the faces exist before anything asks for a font; every new
// window makes them afresh. The LED slot gets JetBrains Mono Bold: the mono
// face made bold, drawn from the plug-in's own data rather than from a bold
// face that the machine may or may not have installed.
struct ThemeFontLoader
{
    ThemeFontLoader();
};
