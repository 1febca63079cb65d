// Prints the interface language that this process chose: "english" or
// "japanese". The language tests start it with different locales.
#include "kit/theme/InterfaceLanguage.h"

#include <cstdio>

int main()
{
    std::puts (quillsong::useEnglishText() ? "english" : "japanese");
    return 0;
}
