/*
 * Shows a tip from the tip file and keeps track of which one comes next. Three globals hold the
 * state between openings: LoadTipSettings fills them from the profile and has to run before a
 * dialog uses them, and SaveTipSettings writes them back. The dialog itself changes just the
 * globals. LoadTip reads the file afresh for each tip, picks the text through FindTip and hands it
 * to CTipStatic, which paints it.
 */
#include "app/TipDialog.h"

#include "app/TipFile.h"
#include "platform/DataExchange.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/SysColor.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "platform/base/FileIo.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>

BOOL g_bTipOnStartUp = TRUE;
int32_t g_nTipIndex = 0;
int32_t g_nTipTimeStamp = 0;

namespace {

constexpr const char* kTipSection = "General";
// Larger tip files count as files that cannot be opened.
constexpr size_t kMaxTipFileBytes = 1024 * 1024;
constexpr int kTipIconSize = 32;
constexpr int kTextInset = 10;

} // namespace

void LoadTipSettings()
{
    CWinApp* app = AfxGetApp();
    // The defaults serve a first run: a stored stamp of 0 differs from that of an ordinary file,
    // so LoadTip starts at the first tip.
    g_bTipOnStartUp = app->GetProfileInt(kTipSection, "TipOnStartUp", 1);
    g_nTipIndex = app->GetProfileInt(kTipSection, "TipIndex", 0);
    g_nTipTimeStamp = app->GetProfileInt(kTipSection, "TipTimeStamp", 0);
}

void SaveTipSettings()
{
    CWinApp* app = AfxGetApp();
    app->WriteProfileInt(kTipSection, "TipOnStartUp", g_bTipOnStartUp);
    app->WriteProfileInt(kTipSection, "TipIndex", g_nTipIndex);
    app->WriteProfileInt(kTipSection, "TipTimeStamp", g_nTipTimeStamp);
}

std::string GetTipFilePath()
{
    return GetProgramDir() + "data/kva.tip";
}

int TipBandHeight(int nLogicalDpi)
{
    // At 96 dpi the font is 24 pixels high, so the minimum of 38 applies and the band is 44; at
    // 192 dpi it is 48 + 6 = 54.
    return std::max(MulDiv(18, nLogicalDpi, 72), 38) + 6;
}

CTipStatic::CTipStatic(QWidget* pParent) : QFrame(pParent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    const int nHeadingHeight = MulDiv(18, logicalDpiY(), 72);
    m_nBandHeight = TipBandHeight(logicalDpiY());
    m_fontHeading.setFamilies({QStringLiteral("Arial")});
    m_fontHeading.setStyleHint(QFont::SansSerif);
    m_fontHeading.setItalic(true);
    // Qt rejects a pixel size of 0 or less, hence the lower bound.
    m_fontHeading.setPixelSize(std::max(1, nHeadingHeight));
    m_fontBody = QApplication::font();
    m_fontBody.setPointSize(10);
    m_icon = QPixmap::fromImage(LoadBitmapResource(IDI_TIP));
}

void CTipStatic::SetText(const QString& text)
{
    m_strText = text;
    // The tip is drawn inside this rectangle, so the band and icon need no repaint.
    update(GetTextRect());
}

QRect CTipStatic::GetTextRect() const
{
    const QRect client = contentsRect();
    return QRect(QPoint(client.left() + kTextInset, client.top() + m_nBandHeight + kTextInset),
                 QPoint(client.right() - kTextInset, client.bottom() - kTextInset));
}

void CTipStatic::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect client = contentsRect();
    // Clipping to the contents keeps the fills below off the sunken frame that QFrame has just
    // drawn.
    painter.setClipRect(client);
    const QRect band(client.left(), client.top(), client.width(), m_nBandHeight);
    painter.fillRect(band, GetSysQColor(COLOR_BTNSHADOW));
    // QRect::bottom() is the band's last row, so the white part starts one row further down.
    painter.fillRect(QRect(QPoint(client.left(), band.bottom() + 1), client.bottomRight()), Qt::white);
    if (!m_icon.isNull())
        painter.drawPixmap(client.left() + (m_nBandHeight - kTipIconSize) / 2, client.top() + 8, m_icon);

    painter.setFont(m_fontHeading);
    painter.setPen(Qt::white);
    const int textHeight = QFontMetrics(m_fontHeading).height();
    // Centres the heading in the band: with a band of 44 and a text height of 28, the text runs
    // from 8 to 36 below the top.
    const int bottom = client.top() + (m_nBandHeight + textHeight) / 2;
    painter.drawText(QRect(client.left() + 46, bottom - textHeight, std::max(0, client.width() - 46), textHeight),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, LoadString(IDS_DID_YOU_KNOW));

    painter.setFont(m_fontBody);
    painter.setPen(Qt::black);
    painter.drawText(GetTextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, m_strText);
}

BEGIN_COMMAND_TABLE(CTipDialog, CDialog)
    ON_COMMAND(IDC_TIP_NEXT, OnNextTip)
END_COMMAND_TABLE()

CTipDialog::CTipDialog(QWidget* pParent) : CDialog(IDD_TIP, pParent)
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    SetDlgCtrlID(&m_wndTip, IDC_TIP_AREA);
    // The tip area is a member, not a heap object: it is destroyed before the QWidget base and
    // then leaves its parent's child list, so Qt does not delete it again.
    m_wndTip.setParent(this);
    // The template's 207 x 110 dialog units.
    m_wndTip.setMinimumSize(310, 180);

    m_pStartUp = new QCheckBox(QStringLiteral("&Show Tips on StartUp"), this);
    SetDlgCtrlID(m_pStartUp, IDC_TIP_STARTUP);
    m_pNext = new QPushButton(QStringLiteral("&Next Tip"), this);
    BindButton(m_pNext, IDC_TIP_NEXT);
    m_pClose = new QPushButton(QStringLiteral("&Close"), this);
    m_pClose->setDefault(true);
    BindButton(m_pClose, IDOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_wndTip, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pStartUp);
    row->addStretch(1);
    row->addWidget(m_pNext);
    row->addWidget(m_pClose);
    layout->addLayout(row);
}

BOOL CTipDialog::LoadTip()
{
    const std::string path = GetTipFilePath();
    const std::optional<std::string> bytes = ReadWholeFile(path, kMaxTipFileBytes);
    if (!bytes)
        return FALSE;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return FALSE;
    // The low 32 bits of the modification time, compared as stored in the profile.
    const auto stamp = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.st_mtime)));
    // A stamp that differs either way, older or newer, restarts the tips. This comes before the
    // empty check, so an empty file updates the stamp too.
    if (stamp != g_nTipTimeStamp) {
        g_nTipIndex = 0;
        g_nTipTimeStamp = stamp;
    }
    if (bytes->empty())
        return FALSE;
    const CTipFound found = FindTip(*bytes, g_nTipIndex);
    // Keeps the index FindTip settled on: with three tips, index 3 wraps and is stored as 0.
    // Without a tip line the index becomes 0 and the shown text stays.
    g_nTipIndex = found.nIndex;
    if (found.bFound)
        m_wndTip.SetText(QString::fromStdString(found.text));
    return TRUE;
}

BOOL CTipDialog::OnInitDialog()
{
    if (!LoadTip()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    CDialog::OnInitDialog();
    m_pClose->setFocus();
    // By the MFC convention, FALSE says that the focus has already been set here.
    return FALSE;
}

void CTipDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_TIP_STARTUP, g_bTipOnStartUp);
}

void CTipDialog::OnNextTip()
{
    // The index may run past the last tip; LoadTip wraps it.
    g_nTipIndex = NextTipIndex(g_nTipIndex);
    LoadTip();
}

void CTipDialog::OnOK()
{
    CDialog::OnOK();
    // Advances without reading the file, so the stored index can equal the number of tips until
    // the next LoadTip wraps it.
    g_nTipIndex = NextTipIndex(g_nTipIndex);
}
