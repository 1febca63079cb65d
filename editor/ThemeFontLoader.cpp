#include "editor/ThemeFontLoader.h"

#include "kit/theme/QuillsongTheme.h"

#include <MarvestaBinaryData.h>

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
