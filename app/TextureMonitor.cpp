#include "app/TextureMonitor.h"

#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/WndId.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

bool g_bTextureMonitorOpen = false;

namespace {

CTextureMonitor* g_pTextureMonitor = nullptr;

const char* const kHeadings[] = {"Given path", "Actual path", "Owner", "RefCnt", "Status", "Data"};
// The samples whose widths size columns 2 to 5.
const char* const kColumnSamples[] = {"HHHHHHHH.wrl", "RefCnt", "Status", "000000"};
constexpr int kColumnPadding = 12;
constexpr int kMinPathColumn = 10;

} // namespace

CTextureMonitor* CTextureMonitor::Open(QWidget* pOwner)
{
    if (g_bTextureMonitorOpen)
        return g_pTextureMonitor;
    auto* monitor = new CTextureMonitor(pOwner);
    g_pTextureMonitor = monitor;
    g_bTextureMonitorOpen = true;
    monitor->show();
    return monitor;
}

CTextureMonitor::CTextureMonitor(QWidget* pOwner) : QWidget(pOwner, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Texture Manager Monitor"));
    m_pList = new QTreeWidget(this);
    SetDlgCtrlID(m_pList, kListId);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnCount(6);
    QStringList headings;
    for (const char* heading : kHeadings)
        headings << QString::fromLatin1(heading);
    m_pList->setHeaderLabels(headings);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setMinimumSectionSize(kMinPathColumn);
    for (int column : {2, 3})
        m_pList->headerItem()->setTextAlignment(column, Qt::AlignHCenter);
    m_pList->setGeometry(QRect());

    // From a fifth of the screen's width at its middle height to its right edge and three
    // quarters of its height.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        setGeometry(QRect(QPoint(area.left() + area.width() / 5, area.top() + area.height() / 2),
                          QPoint(area.right(), area.top() + 3 * area.height() / 4)));
    }
    m_nTimer = startTimer(kRefreshPeriod);
    Refresh();
}

CTextureMonitor::~CTextureMonitor()
{
    if (m_nTimer != 0)
        killTimer(m_nTimer);
    g_bTextureMonitorOpen = false;
    g_pTextureMonitor = nullptr;
}

void CTextureMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CTextureMonitor::OnSize(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return;
    m_pList->setGeometry(0, 0, cx, cy);
    int room = cx - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pList);
    const QFontMetrics metrics(m_pList->font());
    for (int i = 0; i < 4; ++i) {
        const int width = metrics.horizontalAdvance(QString::fromLatin1(kColumnSamples[i])) + kColumnPadding;
        m_pList->setColumnWidth(2 + i, width);
        room -= width;
    }
    const int first = std::max(kMinPathColumn, room * 2 / 5);
    m_pList->setColumnWidth(0, first);
    m_pList->setColumnWidth(1, std::max(kMinPathColumn, room - room * 2 / 5));
}

void CTextureMonitor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimer)
        Refresh();
    else
        QWidget::timerEvent(event);
}

QString CTextureMonitor::OwnerText(const std::string& basePath)
{
    // Names from scene files may use either separator.
    const size_t slash = basePath.find_last_of("\\/");
    return QString::fromStdString(slash == std::string::npos ? basePath : basePath.substr(slash + 1));
}

QString CTextureMonitor::StatusText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("NP");
    case 1: return QStringLiteral("Reqst");
    case 2: return QStringLiteral("OK");
    case 3: return QStringLiteral("Failed");
    default: return QStringLiteral("Unknown");
    }
}

QString CTextureMonitor::DataText(uintptr_t deviceTexture)
{
    return QString::number(static_cast<qulonglong>(deviceTexture), 16);
}

void CTextureMonitor::Refresh()
{
    std::vector<CTextureEntryInfo> entries;
    if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
        entries = loader->ReadEntries();
    int row = 0;
    for (const CTextureEntryInfo& entry : entries) {
        const QString name = QString::fromStdString(entry.name);
        int found = -1;
        for (int j = row; j < m_pList->topLevelItemCount(); ++j) {
            if (m_pList->topLevelItem(j)->text(0) == name) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, name);
            for (int column : {2, 3})
                item->setTextAlignment(column, Qt::AlignHCenter);
            m_pList->insertTopLevelItem(row, item);
        } else {
            // The entries between went away.
            for (int j = found - 1; j >= row; --j)
                delete m_pList->takeTopLevelItem(j);
        }
        QTreeWidgetItem* item = m_pList->topLevelItem(row);
        const QString texts[] = {QString::fromStdString(entry.resolvedPath), OwnerText(entry.basePath),
                                 QString::number(entry.refCount), StatusText(static_cast<int>(entry.state)),
                                 DataText(entry.deviceTexture)};
        for (int column = 1; column <= 5; ++column) {
            if (item->text(column) != texts[column - 1])
                item->setText(column, texts[column - 1]);
        }
        ++row;
    }
    while (m_pList->topLevelItemCount() > row)
        delete m_pList->takeTopLevelItem(row);
}
