/*
 * Holds one replaceable callback and calls it with a page index.
 */
#include "doc/OptionsSheetHook.h"

std::function<void(int nPage)>& OptionsSheetOpener()
{
    // Created on first use, so start-up order does not matter.
    static std::function<void(int nPage)> opener;
    return opener;
}

void OpenOptionsPage(int nPage)
{
    if (const auto& open = OptionsSheetOpener())
        open(nPage);
}
