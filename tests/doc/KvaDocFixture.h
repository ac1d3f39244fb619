#pragma once

// The document tests' fixture: a private profile, the model's globals, a scene library fake,
// recorders for the music and the summary stamps, views that log every hint and a main window
// that logs what the document asks of it.

#include "doc/DocumentHooks.h"
#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FakeSceneLibrary.h"
#include "tests/support/gui/PrivateProfile.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vireon::test {

// One hint as a view received it.
struct CHintEntry {
    const CView* receiver = nullptr;
    const CView* sender = nullptr;
    LPARAM hint = 0;
    void* record = nullptr;
    bool waitCursor = false;
    int32_t cameraCode = -1;  // hint 10: the record's code
};

class CLogView : public CView {
public:
    explicit CLogView(std::vector<CHintEntry>& log) : m_log(log) {}
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        CHintEntry entry;
        entry.receiver = this;
        entry.sender = pSender;
        entry.hint = lHint;
        entry.record = pHint;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        entry.waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        if (lHint == kHintCamera && pHint)
            entry.cameraCode = static_cast<const CameraHintRecord*>(pHint)->nCode;
        m_log.push_back(entry);
        if (m_onUpdate)
            m_onUpdate(lHint, pHint);
    }
    std::function<void(LPARAM, void*)> m_onUpdate;

private:
    std::vector<CHintEntry>& m_log;
};

// The main window as the document sees it: the title it would show, the status texts and the
// timers started.
class CFakeFrame : public QWidget, public IDocumentFrame {
public:
    void OnUpdateFrameTitle(BOOL) override
    {
        ++m_nTitleUpdates;
        if (m_pDoc)
            m_title = m_pDoc->GetTitle() + (m_pDoc->IsModified() ? QStringLiteral(" *") : QString());
    }
    void SetMessageText(const QString& text) override { m_messages.push_back(text); }
    void SetTimer(UINT nIDEvent, UINT nElapse) override { m_timers.emplace_back(nIDEvent, nElapse); }

    CDocument* m_pDoc = nullptr;
    QString m_title;
    int m_nTitleUpdates = 0;
    std::vector<QString> m_messages;
    std::vector<std::pair<UINT, UINT>> m_timers;
};

// The free cameras in the subtree under node, node included.
inline int FreeCameraCount(const CSceneNode* node)
{
    int count = node->GetType() == kNodeCamera && static_cast<const CCameraNode*>(node)->IsFree() ? 1 : 0;
    if (node->IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            count += FreeCameraCount(child);
    return count;
}

// The document with its clock under the test's control and object edit mode reachable.
class CTestDoc : public CKvaDoc {
public:
    std::time_t m_now = 1000;
    void SetEditedObject(CPositNode* object) { m_pEditedObject = object; }

protected:
    std::time_t GetCurrentTime() const override { return m_now; }
};

class KvaDocTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CWinApp>();
        m_app->SetRegistryKey(QStringLiteral("Morvane"));
        CKvaDoc::s_strGround.clear();
        CKvaDoc::s_strGroundPath.clear();
        CKvaDoc::s_strHtmlTemplate.clear();
        CKvaDoc::s_nPlayMidi = 1;
        CKvaDoc::s_nRepeatMidi = 1;
        CKvaDoc::s_nTextureMode = 0;
        CKvaDoc::s_nZipNewScenes = 0;
        CKvaDoc::s_nZipObjects = 0;
        CKvaDoc::s_nZipPublishes = 1;
        CKvaDoc::s_nNoviceUser = 1;
        CKvaDoc::s_nBlinkFlag = 0;
        CDocumentHookRecorders recorders;
        recorders.playBackgroundMidi = [this](const char* path) {
            m_music.push_back(path ? std::optional<std::string>(path) : std::nullopt);
        };
        recorders.stampSummaryOnSave = [this](CRootNode*, int64_t elapsed) { m_stamps.push_back(elapsed); };
        m_previousRecorders = SetDocumentHookRecorders(std::move(recorders));
    }

    void TearDown() override
    {
        m_views.clear();
        m_doc.reset();
        if (m_app)
            m_app->m_pMainWnd = nullptr;
        m_frame.reset();
        m_app.reset();
        SetDocumentHookRecorders(std::move(m_previousRecorders));
    }

    // The document, made after the test set the settings it reads at construction.
    CTestDoc& Doc()
    {
        if (!m_doc)
            m_doc = std::make_unique<CTestDoc>();
        return *m_doc;
    }
    // A new scene in a document with count logging views.
    CTestDoc& NewDoc(int viewCount = 2)
    {
        CTestDoc& doc = Doc();
        for (int i = 0; i < viewCount; ++i)
            AddView();
        EXPECT_TRUE(doc.NewDocument());
        m_hints.clear();
        return doc;
    }
    CLogView* AddView()
    {
        m_views.push_back(std::make_unique<CLogView>(m_hints));
        Doc().AddView(m_views.back().get());
        return m_views.back().get();
    }
    CFakeFrame& Frame()
    {
        if (!m_frame) {
            m_frame = std::make_unique<CFakeFrame>();
            m_frame->m_pDoc = &Doc();
            m_app->m_pMainWnd = m_frame.get();
        }
        return *m_frame;
    }
    std::string PathOf(const std::string& name) const { return Path(name).string(); }
    QString QPathOf(const std::string& name) const { return QString::fromStdString(PathOf(name)); }

    // One recorded edit of the open scene: an object added under the root.
    void RecordedEdit(UINT nameId = 61220)
    {
        CUndoManager& log = m_globals.Undo();
        log.BeginGroup(nameId);
        AddChild(Doc().GetSceneRoot(), std::make_unique<CPositNode>());
        log.EndGroup();
        Doc().UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    }

    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    CFakeSceneLibrary m_library;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CFakeFrame> m_frame;
    std::vector<CHintEntry> m_hints;
    std::vector<std::optional<std::string>> m_music;
    std::vector<int64_t> m_stamps;
    CDocumentHookRecorders m_previousRecorders;
    std::unique_ptr<CTestDoc> m_doc;
    std::vector<std::unique_ptr<CLogView>> m_views;
};

} // namespace vireon::test
