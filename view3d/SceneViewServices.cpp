// The dialogs and the sound service the scene tree's commands open.
#include "view3d/SceneView.h"

void CSceneView::ShowStatistics(CSceneNode*)
{
}

BOOL CSceneView::ChooseSound(CPictureNode*, std::optional<QString>&)
{
    return FALSE;
}

void CSceneView::PlayNodeSound(const QString&)
{
}
