#pragma once

// Fills the kit theme's regular, bold and mono typeface slots from the fonts
// built into the plug-in, replacing whatever faces they held. A panel holds
// one ahead of its widgets, so the faces exist before anything asks for a
// font; every new window makes them afresh. The LED slot stays empty (its
// getter falls back to the mono face made bold).
struct ThemeFontLoader
{
    ThemeFontLoader();
};
