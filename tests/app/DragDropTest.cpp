// Dragging between the program's own windows, inside the real main frame: a test source and
// target A in one view bar, target B (a scroll area) in another.
#include "tests/app/MainFrameFixture.h"

#include "platform/DragImage.h"
#include "platform/ResourceImage.h"
#include "platform/StatusBar.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <deque>
#include <string>
#include <vector>

namespace vireon::test {
namespace {

// A target that records every call with its point and answers from a script (the last answer
// repeats).
template <class TBase>
class TRecordingTarget : public TBase, public CDropTarget {
public:
    // The log is held by reference and shared between targets, so it shows the order of calls
    // across them. It must outlive them.
    TRecordingTarget(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    int OnQueryDrop(const QPoint& pt, CDragImage*) override
    {
        Record("query", pt);
        // The front answer is removed only while another follows: {DROP_MOVE, DROP_COPY} answers
        // move, copy, copy and so on. The script must never be empty.
        const int answer = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
        return answer;
    }
    void OnDoDrop(const QPoint& pt, CDragImage*) override { Record("drop", pt); }
    // A cancel comes without a point, so its entry is just the name and the word, such as "A
    // cancel".
    void OnCancelDrag(CDragImage*) override { m_log.push_back(m_name + " cancel"); }

    std::deque<int> m_answers{DROP_COPY};

private:
    void Record(const char* what, const QPoint& pt)
    {
        m_log.push_back(m_name + " " + what + " " + std::to_string(pt.x()) + "," + std::to_string(pt.y()));
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

using CWidgetTarget = TRecordingTarget<QWidget>;
using CScrollTarget = TRecordingTarget<QScrollArea>;

// Builds the text that Record writes, such as "A query 20,20"; the two formats must stay the same.
std::string At(const char* name, const char* what, const QPoint& pt)
{
    return std::string(name) + " " + what + " " + std::to_string(pt.x()) + "," + std::to_string(pt.y());
}

// No cursor gives a null image, so a missing override cursor fails the comparison instead of
// crashing. Images are compared because their equality looks at the pixels, so a cursor loaded
// separately still matches.
QImage CursorImage(const QCursor* cursor)
{
    return cursor != nullptr ? cursor->pixmap().toImage() : QImage();
}

QImage ResourceCursorImage(UINT nID)
{
    return LoadCursorResource(nID, Qt::BlankCursor).pixmap().toImage();
}

class DragDropTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        CTestMainFrame& frame = ShownFrame();
        m_pBarOne = &frame.m_wndSceneTreeBar;
        m_pBarTwo = &frame.m_wndScenesBar;
        // The windows the bars held are kept, so that TearDown can put them back.
        m_pOldOne = m_pBarOne->GetHostedWindow();
        m_pOldTwo = m_pBarTwo->GetHostedWindow();

        auto* host = new QWidget;
        auto* row = new QHBoxLayout(host);
        m_pSource = new QWidget(host);
        m_pSource->setMinimumSize(40, 40);
        // The template's constructor takes no parent, so it is set separately; from then on the
        // host owns A.
        m_pA = new CWidgetTarget("A", m_log);
        m_pA->setParent(host);
        m_pA->setMinimumSize(80, 60);
        row->addWidget(m_pSource);
        row->addWidget(m_pA);
        m_pB = new CScrollTarget("B", m_log);
        // Both scroll bars stay visible whatever the content, which gives B an area outside its
        // viewport to test.
        m_pB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_pB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_pB->setMinimumSize(120, 90);
        m_pBarOne->SetHostedWindow(host);
        m_pBarTwo->SetHostedWindow(m_pB);
        frame.ShowControlBar(m_pBarOne, TRUE, FALSE);
        frame.ShowControlBar(m_pBarTwo, TRUE, FALSE);
        host->show();
        m_pB->show();
        // The tests turn widget positions into screen points, so the layout has to be final before
        // they start.
        frame.RecalcLayout();
        QApplication::processEvents();
        ASSERT_TRUE(m_pA->isVisible());
        ASSERT_TRUE(m_pB->viewport()->isVisible());
        // The point must really hit A; a window covering it would send the calls elsewhere.
        ASSERT_EQ(QApplication::widgetAt(InA()), m_pA);
    }

    void TearDown() override
    {
        // Null when SetUp stopped before it reached the bars; there is nothing to restore then.
        if (m_pBarOne != nullptr) {
            QWidget* host = m_pBarOne->GetHostedWindow();
            // The old windows go back first, so neither bar holds a window while it is deleted.
            // Deleting the host takes the source and A along; B was hosted alone and needs its own
            // delete.
            m_pBarOne->SetHostedWindow(m_pOldOne);
            m_pBarTwo->SetHostedWindow(m_pOldTwo);
            delete host;
            delete m_pB;
        }
        MainFrameTest::TearDown();
    }

    // Creating the object begins the drag and destroying it ends it, so a test resets the pointer
    // to see what the end does.
    std::unique_ptr<CDragImage> StartDrag()
    {
        return std::make_unique<CDragImage>(m_pSource, kDropTexture, QStringLiteral("Bricks"),
                                            QStringLiteral("/gallery/bricks.bmp"), m_pSource->mapToGlobal(QPoint(5, 5)),
                                            QImage(32, 32, QImage::Format_RGB32), CDragData{}, FALSE);
    }

    // A is at least 80 by 60, so both (20, 20) and the shifted (30, 20) lie inside it.
    QPoint InA(int dx = 0) const { return m_pA->mapToGlobal(QPoint(20 + dx, 20)); }
    // B's points are viewport coordinates, the same ones its calls report.
    QPoint InB(int dx = 0) const { return m_pB->viewport()->mapToGlobal(QPoint(30 + dx, 25)); }
    QPoint ClientOfB(const QPoint& global) const { return m_pB->viewport()->mapFromGlobal(global); }

    CViewBar* m_pBarOne = nullptr;
    CViewBar* m_pBarTwo = nullptr;
    QWidget* m_pOldOne = nullptr;
    QWidget* m_pOldTwo = nullptr;
    QWidget* m_pSource = nullptr;
    CWidgetTarget* m_pA = nullptr;
    CScrollTarget* m_pB = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(DragDropTest, TargetsAreAskedOnEnteringAndWhileTheCursorRests)
{
    auto drag = StartDrag();
    EXPECT_EQ(CurrentDragImage, drag.get());
    EXPECT_EQ(drag->GetState(), 0);

    EXPECT_EQ(drag->Track(InA()), DROP_COPY);
    EXPECT_EQ(drag->Track(InA()), DROP_COPY);  // resting: asked again
    EXPECT_EQ(drag->Track(InA(10)), DROP_COPY);  // moving inside: not asked
    // Three calls, two queries: one on entering, one at the unchanged point. The move to (30, 20)
    // asks nothing and returns the earlier answer.
    EXPECT_EQ(m_log, (std::vector<std::string>{At("A", "query", QPoint(20, 20)), At("A", "query", QPoint(20, 20))}));
    EXPECT_EQ(drag->GetTargetWindow(), m_pA);

    m_log.clear();
    m_pB->m_answers = {DROP_MOVE};
    fprintf(stderr, "DBG B %dx%d bar %dx%d float %d tree %dx%d float %d\n", m_pB->width(), m_pB->height(), m_pBarTwo->width(), m_pBarTwo->height(), m_pBarTwo->isFloating(), m_pBarOne->width(), m_pBarOne->height(), m_pBarOne->isFloating());
    EXPECT_EQ(drag->Track(InB()), DROP_MOVE);
    // The old target is cancelled before the new one is asked.
    EXPECT_EQ(m_log, (std::vector<std::string>{"A cancel", At("B", "query", QPoint(30, 25))}));
    EXPECT_EQ(CursorImage(QApplication::overrideCursor()), ResourceCursorImage(IDC_DRAG_MOVE));
    EXPECT_TRUE(drag->GetImageWindow()->isVisible());
    // The picture hangs 16 pixels right of and below the cursor: at (100, 100) it would stand at
    // (116, 116).
    EXPECT_EQ(drag->GetImageWindow()->pos(), InB() + QPoint(16, 16));

    drag.reset();
    EXPECT_EQ(CurrentDragImage, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_log.back(), "B cancel");  // the drag ended while B was the target
}

TEST_F(DragDropTest, LeavingForNoTargetCancelsAndShowsTheNoSign)
{
    CStatusBar* status = Frame().GetMessageBar();
    ASSERT_NE(status, nullptr);
    QScrollBar* bar = m_pB->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint places[] = {
        status->mapToGlobal(status->rect().center()),          // a window that is no target
        bar->mapToGlobal(bar->rect().center()),                // the non-client part of a target
        Frame().mapToGlobal(QPoint(-500, -500)),               // outside every window of the program
    };
    for (const QPoint& place : places) {
        auto drag = StartDrag();
        EXPECT_EQ(drag->Track(InB()), DROP_COPY);
        EXPECT_EQ(CursorImage(QApplication::overrideCursor()), ResourceCursorImage(IDC_DRAG_COPY));
        // Cleared once B is entered, so what remains is caused by leaving it.
        m_log.clear();
        EXPECT_EQ(drag->Track(place), DROP_REFUSED);
        EXPECT_EQ(m_log, (std::vector<std::string>{"B cancel"}));
        EXPECT_EQ(drag->GetTargetWindow(), nullptr);
        EXPECT_FALSE(drag->GetImageWindow()->isVisible());
        EXPECT_EQ(CursorImage(QApplication::overrideCursor()), ResourceCursorImage(IDC_NODROP));
        drag.reset();
        // B was told already and no target has replaced it, so ending the drag adds no entry.
        EXPECT_EQ(m_log.size(), 1u);  // nothing more to cancel
    }
}

TEST_F(DragDropTest, AnswersOtherThanCopyOrMoveRefuse)
{
    struct Case {
        int answer;
        int state;
        UINT cursor;
    };
    // An unknown answer such as 7 is turned into DROP_REFUSED and not passed through as the state.
    const Case cases[] = {{0, DROP_REFUSED, IDC_NODROP}, {7, DROP_REFUSED, IDC_NODROP},
                          {DROP_COPY, DROP_COPY, IDC_DRAG_COPY}, {DROP_MOVE, DROP_MOVE, IDC_DRAG_MOVE}};
    for (const Case& c : cases) {
        m_pA->m_answers = {c.answer};
        // The drag ends with each pass of the loop, before the next one starts.
        auto drag = StartDrag();
        EXPECT_EQ(drag->Track(InA()), c.state) << "answer " << c.answer;
        EXPECT_EQ(CursorImage(QApplication::overrideCursor()), ResourceCursorImage(c.cursor)) << "answer " << c.answer;
        EXPECT_EQ(drag->GetImageWindow()->isVisible(), c.state != DROP_REFUSED);
    }
    // Checked after four drags: each must take its override cursor off again, or one would be left
    // over here.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DragDropTest, ADropOverAnAcceptingTargetDropsOnceAndCancelsNothing)
{
    auto drag = StartDrag();
    drag->Track(InA());
    // Differs from the usual point, so the drop must report the last tracked position, (37, 25) in
    // the viewport.
    const QPoint last = InB(7);
    drag->Track(last);
    m_log.clear();
    drag->Drop();
    drag.reset();
    // Drop takes no point and uses the last one tracked. B gets no cancel afterwards, because the
    // drop has already finished its part.
    EXPECT_EQ(m_log, (std::vector<std::string>{At("B", "drop", ClientOfB(last))}));
}

TEST_F(DragDropTest, ADropOverARefusingTargetDropsNothingAndTheEndCancelsIt)
{
    m_pA->m_answers = {DROP_REFUSED};
    auto drag = StartDrag();
    // A refuses but stays the current target, which is why the end of the drag still cancels it.
    EXPECT_EQ(drag->Track(InA()), DROP_REFUSED);
    m_log.clear();
    drag->Drop();
    EXPECT_TRUE(m_log.empty());
    drag.reset();
    EXPECT_EQ(m_log, (std::vector<std::string>{"A cancel"}));
}

TEST_F(DragDropTest, ATargetDestroyedDuringTheDragGetsNoCall)
{
    auto drag = StartDrag();
    drag->Track(InA());
    QWidget* host = m_pBarOne->GetHostedWindow();
    // Taken out of the bar before it is deleted, so the bar does not hold a dead window.
    m_pBarOne->SetHostedWindow(m_pOldOne);
    delete host;  // takes the source and A with it
    m_pA = nullptr;
    m_log.clear();
    // The drag notices that both windows are gone and answers null instead of a dangling pointer.
    EXPECT_EQ(drag->GetTargetWindow(), nullptr);
    EXPECT_EQ(drag->GetSource(), nullptr);
    drag->Track(InB());
    drag->Drop();
    drag.reset();
    // The query and the drop on B only: moving on must not try to cancel the destroyed A.
    EXPECT_EQ(m_log.size(), 2u);
    // Only the name and the call are compared, 7 characters for "B query" and 6 for "B drop"; the
    // points do not matter here.
    EXPECT_EQ(m_log[0].substr(0, 7), "B query");
    EXPECT_EQ(m_log[1].substr(0, 6), "B drop");
    m_pBarOne->SetHostedWindow(new QWidget);  // TearDown removes it again
}

} // namespace
} // namespace vireon::test
