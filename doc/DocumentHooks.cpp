#include "doc/DocumentHooks.h"

#include <utility>

namespace {

CDocumentHookRecorders& Recorders()
{
    static CDocumentHookRecorders recorders;
    return recorders;
}

} // namespace

CDocumentHookRecorders SetDocumentHookRecorders(CDocumentHookRecorders recorders)
{
    std::swap(Recorders(), recorders);
    return recorders;
}

const CDocumentHookRecorders& GetDocumentHookRecorders()
{
    return Recorders();
}

void StampSummaryOnCreate(CRootNode* root)
{
    if (Recorders().stampSummaryOnCreate)
        Recorders().stampSummaryOnCreate(root);
}

void StampSummaryOnSave(CRootNode* root, int64_t elapsedSeconds)
{
    if (Recorders().stampSummaryOnSave)
        Recorders().stampSummaryOnSave(root, elapsedSeconds);
}

void LoadUserInfo()
{
}

void SaveUserInfo()
{
}

void LoadPublishSettings()
{
}

void SavePublishSettings()
{
}

void CGlyphForgeDialog::LoadSettings()
{
}

void CGlyphForgeDialog::SaveSettings()
{
}
