#pragma once

#include "platform/ControlBar.h"

#include <QtWidgets/QStatusBar>

#include <functional>
#include <vector>

class QLabel;
class QPainter;

// Pane styles.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_STRETCH = 0x0001;
inline constexpr UINT SBPS_OWNERDRAW = 0x1000;

// The status bar: a row of panes, one per indicator id. The first pane (id 0) is the message
// pane and takes the free width; every other pane is as wide as its id's string measured with
// the bar's font, trailing blanks included. Each pane is a label with its id as control id, so
// that pane updates reach it like any command element.
class CStatusBar : public QStatusBar, public CControlBar {
public:
    CStatusBar();
    QWidget* GetBarWindow() override { return this; }

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID);
    // Makes one pane per id, in order, replacing any panes made before.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The index of the pane with this id, -1 when there is none.
    int CommandToIndex(UINT nID) const;
    UINT GetItemID(int nIndex) const;
    QLabel* GetPane(int nIndex) const;
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    QString GetPaneText(int nIndex) const;
    void SetPaneText(int nIndex, const QString& text);

    // The width a pane's text needs with the bar's font.
    int MeasurePaneText(const QString& text) const;

    // Paints the panes with SBPS_OWNERDRAW inside their sunken frame: (pane id, painter, the
    // rectangle inside the frame, the pane's text).
    using DrawItemHandler = std::function<void(UINT nID, QPainter& painter, const QRect& rect, const QString& text)>;
    void SetDrawItemHandler(DrawItemHandler handler) { m_drawItem = std::move(handler); }
    // Paints an owner-drawn pane through the handler (the panes' paint events come here).
    void DrawOwnerPane(int nIndex, QPainter& painter);

protected:
    // A posted idle update (from a worker's end of work) updates the panes through the frame's
    // routing at once.
    bool event(QEvent* event) override;

private:
    struct Pane {
        UINT nID = 0;
        UINT nStyle = SBPS_NORMAL;
        QLabel* pLabel = nullptr;
    };
    std::vector<Pane> m_panes;
    DrawItemHandler m_drawItem;
};
