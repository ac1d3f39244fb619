/*
 * Serves the gallery of object files: names ending in .vcd are its items, the shared object camera
 * functions move their previews, and opening or dropping joins it to the document's object
 * editing. Opening needs the bar's document to be a CKvaDoc. A drop is written without one as
 * well, but only a CKvaDoc can have its edited object recognised and marked as saved.
 */
#include "gallery/ScenesBar.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectFile.h"
#include "gallery/GalleryBox.h"
#include "gallery/ObjectGalleryLink.h"
#include "model/PositNode.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"

#include <QtCore/QFileInfo>

CObjectsBar::CObjectsBar() : CScenesBar(kGalleryObjects)
{
    // The objects gallery registers itself with the document library, so that the document's
    // object dialogs save into it.
    RegisterObjectGalleryLink();
}

CObjectsBar::~CObjectsBar()
{
    // Runs while the object is still a CObjectsBar: once a base destructor is running, virtual
    // calls no longer reach the overrides of this class.
    ShutDown();
}

BOOL CObjectsBar::IsGalleryFile(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(fileName).mid(dot).compare(QLatin1String(".vcd"), Qt::CaseInsensitive) == 0
        ? TRUE
        : FALSE;
}

void CObjectsBar::SetupPreviewCamera(CScenePreview* pPreview)
{
    if (pPreview != nullptr)
        SetupObjectCamera(*pPreview);
}

CSceneNode* CObjectsBar::StepPreviewFrame(CScenePreview* pPreview)
{
    StepObjectFrame(*pPreview);
    return pPreview->Root;
}

void CObjectsBar::OpenItem(void*, const QString& path)
{
    auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument);
    if (doc == nullptr) {
        MessageBeep(MB_OK);
        return;
    }
    QString name;
    if (m_pList != nullptr && m_pList->GetCurSel() >= 0) {
        name = m_pList->GetText(m_pList->GetCurSel());
    } else {
        // Without a selection the name comes from the file and ends at its first dot: "a.b.vcd"
        // gives "a".
        name = QFileInfo(path).fileName();
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    MakeDisplayName(name);
    QString category;
    if (HasTabs())
        m_wndTabs.GetItemText(m_wndTabs.GetCurSel(), &category);
    CWaitCursor wait;
    if (!doc->EditObjectFile(path, name, category))
        MessageBeep(MB_OK);
}

BOOL CObjectsBar::SaveDroppedNode(CSceneNode* pNode, const QString& path)
{
    // This test is what makes the static_cast below valid.
    if (pNode->GetType() != kNodePosit && pNode->GetType() != kNodePicture)
        return FALSE;
    auto* object = static_cast<CPositNode*>(pNode);
    auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument);
    const bool edited = doc != nullptr && doc->GetEditedObject() == object;
    CWaitCursor wait;
    // A failed save returns before the document is marked, so its changes still count as unsaved.
    if (!SaveObjectFile(object, path, edited ? TRUE : FALSE))
        return FALSE;
    // The object edited in place is now saved: the document is no longer modified by it.
    if (edited && doc->IsEditedInPlace())
        doc->MarkObjectSaved();
    return TRUE;
}
