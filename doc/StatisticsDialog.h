#pragma once

#include "platform/Dialog.h"

class CKvaDoc;
class CSceneNode;
class QTreeWidget;

// "Statistics" of one object or of the scene: a report list (control 1033) with OK, captioned
// "Scene Statistics" or "Object Statistics". The plan and the scene tree open it.
class CStatisticsDialog : public CDialog {
public:
    CStatisticsDialog(CSceneNode* node, CKvaDoc* document, QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;

private:
    CSceneNode* m_pNode;
    CKvaDoc* m_pDocument;
    QTreeWidget* m_pList;
};
