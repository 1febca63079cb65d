#include "kit/theme/DefaultTypefaceLoan.h"

#include "kit/theme/QuillsongTheme.h"

namespace quillsong
{
namespace
{
    int& activeLoans() noexcept
    {
        static int loans = 0;
        return loans;
    }
}

DefaultTypefaceLoan::DefaultTypefaceLoan()
    : borrower (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    ++activeLoans();
    // This also empties JUCE's cache of the faces found for fonts, so that
    // every font whose face is looked up from now on gets this one.
    borrower->setDefaultSansSerifTypeface (QuillsongTheme::regularTypeface());
}

DefaultTypefaceLoan::~DefaultTypefaceLoan()
{
    if (--activeLoans() == 0 && borrower != nullptr)
        borrower->setDefaultSansSerifTypeface (nullptr);
}
}
