#include "editor/ThemeFontLoader.h"

#include "kit/theme/QuillsongTheme.h"

#include <MarvestaBinaryData.h>

// A face whose font was not built comes in as empty data, and the window
// would then draw with whatever face the system finds under that name (under
// Wine a proportional one): such a build stops here instead.
static_assert (MarvestaBinaryData::NotoSansJPSubset_ttfSize > 0 && MarvestaBinaryData::NotoSansJPBoldSubset_ttfSize > 0
                   && MarvestaBinaryData::JetBrainsMonoRegular_ttfSize > 0 && MarvestaBinaryData::JetBrainsMonoBold_ttfSize > 0,
               "an embedded face is empty: its font was not built");

namespace
{
    void loadInto (juce::Typeface::Ptr& slot, const char* data, int size)
    {
        QuillsongTheme::detail::ensureReleaser();
        slot = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

// The four faces, each made afresh from the embedded data.
ThemeFontLoader::ThemeFontLoader()
{
    loadInto (QuillsongTheme::regularTypeface(),
              MarvestaBinaryData::NotoSansJPSubset_ttf, MarvestaBinaryData::NotoSansJPSubset_ttfSize);
    loadInto (QuillsongTheme::boldTypeface(),
              MarvestaBinaryData::NotoSansJPBoldSubset_ttf, MarvestaBinaryData::NotoSansJPBoldSubset_ttfSize);
    loadInto (QuillsongTheme::monoTypeface(),
              MarvestaBinaryData::JetBrainsMonoRegular_ttf, MarvestaBinaryData::JetBrainsMonoRegular_ttfSize);
    loadInto (QuillsongTheme::ledTypeface(),
              MarvestaBinaryData::JetBrainsMonoBold_ttf, MarvestaBinaryData::JetBrainsMonoBold_ttfSize);
}
