// Prints the hover help's default hint and the GAIN text in the language
// this process chose, so a test can run it under another locale.
#include "editor/HoverHelp.h"

#include <cstdio>

int main()
{
    std::printf ("%s\n%s\n", marvesta::ui::defaultHelpText().toRawUTF8(),
                 marvesta::ui::helpTextForKey ("gain").toRawUTF8());
    return 0;
}
