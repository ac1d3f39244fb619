/*
 * Implements the flat-image galleries: pictures, textures and movies share file filtering,
 * thumbnails and the size and depth record, and the two derived bars replace what differs.
 * ReadStretchedImage feeds both thumbnails and movie frames, and fills the record that the tool
 * tip text and the preview file use. For movies, a scan is first reduced to one entry per numbered
 * sequence. Starting a preview then collects that sequence's files again into Frames, which
 * AnimatePreview indexes until StopPreview empties it.
 */
#include "gallery/PictureBar.h"
#include "gallery/ObjectGalleryLink.h"

#include "doc/KvaDoc.h"
#include "gallery/GalleryBox.h"
#include "libs/pixbank/Pixbank.h"
#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/WaitCursor.h"
#include "platform/base/BinaryIo.h"
#include "res/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace {

bool IsDigit(QChar c)
{
    // Only ASCII digits count, since CompareDigitRuns orders the characters by their codes.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The position of a name's frame digits before its last "." (never the first character) and
// the run's length; false when no digit stands just before the ".".
bool FindFrameNumber(QStringView name, qsizetype* pStart, qsizetype* pDot)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || !IsDigit(name[dot - 1]))
        return false;
    qsizetype start = dot - 1;
    // Walks back over the whole run: "Walk012.bmp" gives start 4 and dot 7, so the prefix is
    // "Walk" and the number "012".
    while (start > 0 && IsDigit(name[start - 1]))
        --start;
    // A run reaching the start of the name leaves the first character as the prefix.
    if (start == 0)
        start = 1;
    // A single digit before the dot, as in "7.bmp", has become the prefix and leaves no number,
    // while "123.bmp" gives prefix "1" and number "23".
    if (start >= dot)
        return false;
    *pStart = start;
    *pDot = dot;
    return true;
}

} // namespace

QSize FitImageSize(int nWidth, int nHeight, int nBoxWidth, int nBoxHeight)
{
    if (nWidth <= 0 || nHeight <= 0 || nBoxWidth <= 0 || nBoxHeight <= 0)
        return {};
    // The products below are formed in 64 bits, as two large int sides could overflow 32.
    const int64_t w = nWidth, h = nHeight, bw = nBoxWidth, bh = nBoxHeight;
    // Compares the proportions by cross-multiplying, without division. A 200 x 100 image in a 50 x
    // 50 box gives 5000 against 10000, so the width fills the box and the height becomes (50 * 100
    // * 2 + 200) / 400 = 25. Adding half the divisor rounds to nearest, and the minimum of 1 keeps
    // very thin images visible.
    if (bw * h > bh * w)
        return {static_cast<int>(std::max<int64_t>(1, (bh * w * 2 + h) / (2 * h))), nBoxHeight};
    return {nBoxWidth, static_cast<int>(std::max<int64_t>(1, (bw * h * 2 + w) / (2 * w)))};
}

QString PictureInfoText(int nWidth, int nHeight, int nBitCount)
{
    QString colors;
    // Up to 8 bits the count is exact, 4 giving 16 and 8 giving 256; a depth outside the listed
    // cases shows as question marks.
    if (nBitCount >= 1 && nBitCount <= 8)
        colors = QString::number(1 << nBitCount);
    else if (nBitCount == 16)
        colors = QStringLiteral("64K");
    else if (nBitCount == 24)
        colors = QStringLiteral("16M");
    else if (nBitCount == 32)
        colors = QStringLiteral("4G");
    else
        colors = QStringLiteral("???");
    return QStringLiteral("%1 x %2, %3 colors").arg(nWidth).arg(nHeight).arg(colors);
}

QString MovieFrameField(const QString& stem)
{
    qsizetype start = stem.size();
    int digits = 0;
    while (start > 0 && digits < 2 && IsDigit(stem[start - 1])) {
        --start;
        ++digits;
    }
    // Further zeros can only follow two digits; with fewer, the scan has already met another
    // character or the start. "Walk0012" takes "12", then "00", and leaves "Walk".
    if (digits == 2)
        while (start > 0 && stem[start - 1] == QLatin1Char('0'))
            --start;
    return stem.mid(start);
}

int CompareDigitRuns(std::u16string_view a, std::u16string_view b)
{
    // Without leading zeros the longer run is the larger number, and runs of equal length order as
    // plain text. "007" against "12" becomes "7" against "12" and answers -1. A run of zeros alone
    // becomes empty, so "0" equals "00". Nothing is converted to an integer, so no length can
    // overflow.
    auto strip = [](std::u16string_view run) {
        size_t zeros = 0;
        while (zeros < run.size() && run[zeros] == u'0')
            ++zeros;
        return run.substr(zeros);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void GroupMovieFrames(QString& names)
{
    struct Best {
        qsizetype line;  // index into the kept lines
        std::u16string number;
    };
    // Empty parts are skipped, so the newline after the last name adds no entry.
    const QStringList lines = names.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<QString> kept;
    std::unordered_map<QString, Best> best;  // key: the prefix (its length is its own)
    for (const QString& line : lines) {
        qsizetype start = 0, dot = 0;
        if (!FindFrameNumber(line, &start, &dot))
            continue;
        const QString prefix = line.left(start);
        std::u16string number(reinterpret_cast<const char16_t*>(line.constData()) + start,
                              static_cast<size_t>(dot - start));
        auto it = best.find(prefix);
        if (it == best.end()) {
            // The index is taken before the push and so names the line about to be added.
            best.emplace(prefix, Best{static_cast<qsizetype>(kept.size()), std::move(number)});
            kept.push_back(line);
        } else if (CompareDigitRuns(number, it->second.number) < 0) {
            // A smaller frame takes over the place of the entry it replaces, so movies stay in the
            // order in which their prefixes first appeared. "Walk2.bmp", "Run1.bmp", "Walk01.bmp"
            // become "Walk01.bmp", "Run1.bmp".
            kept[static_cast<size_t>(it->second.line)] = line;
            it->second.number = std::move(number);
        }
    }
    QString result;
    for (const QString& line : kept)
        result += line + QLatin1Char('\n');
    names = result;
}

QImage ReadStretchedImage(const QString& path, QSize size, bool bFit, PictureItemData* pData)
{
    TxImagePtr image(TxReadImage(QFile::encodeName(path).toStdString(), 24));
    if (!image)
        return {};
    const uint8_t* bits = nullptr;
    const BITMAPINFOHEADER* header = TxGetImageData(image.get(), bits);
    // The sampling loop steps three bytes a pixel, so any other depth is refused although 24 bits
    // were asked for.
    if (header == nullptr || bits == nullptr || header->biBitCount != 24)
        return {};
    const int sw = header->biWidth;
    const int sh = std::abs(header->biHeight);
    if (sw <= 0 || sh <= 0)
        return {};
    // Holds the size in the file and not that of the stretched result.
    if (pData != nullptr)
        *pData = {sw, sh, TxGetImageSourceDepth(image.get())};
    if (bFit)
        size = FitImageSize(sw, sh, size.width(), size.height());
    if (size.isEmpty())
        return {};
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and occupy 16.
    const size_t stride = (static_cast<size_t>(sw) * 3 + 3) & ~size_t{3};
    // A positive height in the header means that the last row is stored first.
    const bool bottomUp = header->biHeight > 0;
    const int dw = size.width(), dh = size.height();
    // The source column of each target column is worked out once and reused for every row. Taking
    // pixel centres, 4 source pixels shrunk to 2 read columns 1 and 3. The quotient stays below
    // sw, so no index passes the end of a row.
    std::vector<int> columns(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((int64_t{2} * x + 1) * sw / (int64_t{2} * dw));
    for (int y = 0; y < dh; ++y) {
        const int sy = static_cast<int>((int64_t{2} * y + 1) * sh / (int64_t{2} * dh));
        const uint8_t* row = bits + stride * static_cast<size_t>(bottomUp ? sh - 1 - sy : sy);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const uint8_t* p = row + 3 * static_cast<size_t>(columns[static_cast<size_t>(x)]);
            // The source bytes lie in the order blue, green, red.
            out[x] = qRgb(p[2], p[1], p[0]);
        }
    }
    return result;
}

// ---- Pictures -------------------------------------------------------------------------------

CPictureBar::CPictureBar(int nKind) : CGalleryBar(nKind)
{
    // Also runs for the texture and movie bars, which are built on this constructor.
    RegisterImageGalleryLinks();
    m_nHelpId = ID_HELP_PICTURES_GALLERY;
}

CPictureBar::~CPictureBar()
{
    ShutDown();
}

BOOL CPictureBar::IsGalleryFile(const QString& fileName)
{
    // A plain ASCII four-character ending (nearly every name of a large folder) is told here,
    // with its letters folded as the case-blind comparison below folds them.
    const qsizetype size = fileName.size();
    if (size >= 4 && fileName[size - 4] == QLatin1Char('.')) {
        char ext[3];
        bool ascii = true;
        for (int i = 0; i < 3; ++i) {
            // A character beyond ASCII loses bits in the cast to char, but it also clears the
            // flag, and ext is then not used.
            const char16_t c = fileName[size - 3 + i].unicode();
            ascii = ascii && c < 0x80;
            ext[i] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
        }
        if (ascii)
            return std::memcmp(ext, "bmp", 3) == 0 || std::memcmp(ext, "gif", 3) == 0 || std::memcmp(ext, "jpg", 3) == 0
                       ? TRUE
                       : FALSE;
    }
    // Left for endings of another length and for those with a character beyond ASCII; a name
    // without a dot is refused.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FALSE;
    const QStringView ext = QStringView(fileName).mid(dot);
    for (const char* accepted : {".bmp", ".gif", ".jpg"})
        if (ext.compare(QLatin1String(accepted), Qt::CaseInsensitive) == 0)
            return TRUE;
    return FALSE;
}

void* CPictureBar::AllocItemData()
{
    return new PictureItemData();
}

void CPictureBar::FreeItemData(void* pData)
{
    // The cast has to name the type AllocItemData created, as deleting through a void pointer is
    // undefined.
    delete static_cast<PictureItemData*>(pData);
}

QImage CPictureBar::MakeThumbnail(const QString& path, int nWidth, int nHeight, void* pData, const QImage&, BOOL*)
{
    // With fitting on, the thumbnail can be smaller than the requested box on one side.
    return ReadStretchedImage(path, QSize(nWidth, nHeight), true, static_cast<PictureItemData*>(pData));
}

QString CPictureBar::GetItemInfo(void* pData)
{
    const auto* data = static_cast<const PictureItemData*>(pData);
    return data != nullptr ? PictureInfoText(data->nWidth, data->nHeight, data->nBitCount) : QString();
}

void CPictureBar::SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore)
{
    auto* data = static_cast<PictureItemData*>(pData);
    if (data == nullptr)
        return;
    // The three values carry no tags, so loading must keep the order in which they are stored;
    // changing either side alone would mix up the fields.
    if (pLoad != nullptr) {
        data->nWidth = pLoad->ReadI32();
        data->nHeight = pLoad->ReadI32();
        data->nBitCount = pLoad->ReadI32();
    }
    if (pStore != nullptr) {
        pStore->WriteI32(data->nWidth);
        pStore->WriteI32(data->nHeight);
        pStore->WriteI32(data->nBitCount);
    }
}

void CPictureBar::ItemChanged(const QString& path)
{
    // Has an effect only if the current texture cache is a CTextureLoader.
    if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
        loader->ReloadByPath(path.toStdString());
}

void CPictureBar::OpenItem(void*, const QString& path)
{
    const auto& opener = GalleryServices().openImage;
    // The opener is a replaceable service; while none is set, opening does nothing.
    if (!opener)
        return;
    // Stays empty when no list entry is selected; the opener then has only the path to go by.
    QString name;
    if (m_pList != nullptr && m_pList->GetCurSel() >= 0) {
        name = m_pList->GetText(m_pList->GetCurSel());
        MakeDisplayName(name);
    }
    QString category;
    if (HasTabs())
        m_wndTabs.GetItemText(m_wndTabs.GetCurSel(), &category);
    CWaitCursor wait;
    opener(path, GetKind() == kGalleryTextures ? TRUE : FALSE, name, category);
}

// ---- Textures -------------------------------------------------------------------------------

CTextureBar::CTextureBar() : CPictureBar(kGalleryTextures)
{
    // Replaces the id that the base constructor has just set.
    m_nHelpId = ID_HELP_TEXTURES_GALLERY;
}

CTextureBar::~CTextureBar()
{
    ShutDown();
}

void CTextureBar::SetCurrentItem(CGalleryItem* pItem)
{
    // A null item passes an empty path to the document.
    if (auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument))
        doc->SetTexturePath(pItem != nullptr ? pItem->strPath : QString());
}

// ---- Movies ---------------------------------------------------------------------------------

CMoviesBar::CMoviesBar() : CPictureBar(kGalleryMovies)
{
    m_nHelpId = ID_HELP_MOVIES_GALLERY;
}

CMoviesBar::~CMoviesBar()
{
    ShutDown();
}

void CMoviesBar::PostScan(QString& names)
{
    GroupMovieFrames(names);
}

void CMoviesBar::MakeDisplayName(QString& name)
{
    CGalleryBar::MakeDisplayName(name);
    // The frame digits are taken off what the base class leaves, and only where they end it:
    // "Walk01" is shown as "Walk".
    name.chop(MovieFrameField(name).size());
}

BOOL CMoviesBar::CollectFrames(QStringList& frames, const QString& path, BOOL bInterruptible)
{
    frames.clear();
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    // Any frame of the movie can lead here: for "Walk01.bmp" the field is "01" and the prefix
    // "Walk".
    const QString prefix = stem.left(stem.size() - MovieFrameField(stem).size());
    const QString folder = info.path() + QLatin1Char('/');
    QStringList names;
    ListGalleryFolder(folder, &names, nullptr);
    std::vector<std::pair<std::u16string, QString>> found;
    for (const QString& name : names) {
        // Breaking off keeps the frames found so far, and the answer is still TRUE if there are
        // any.
        if (bInterruptible && (StopRequested() || m_nWantedPreview != m_nCurrentPreview))
            break;
        // A digit must follow the prefix directly, so "WalkFast1.bmp" is no frame of "Walk". The
        // length is tested before the character is read.
        if (!name.startsWith(prefix) || name.size() <= prefix.size() || !IsDigit(name[prefix.size()])
            || !IsGalleryFile(name))
            continue;
        qsizetype end = prefix.size();
        while (end < name.size() && IsDigit(name[end]))
            ++end;
        std::u16string number(reinterpret_cast<const char16_t*>(name.constData()) + prefix.size(),
                              static_cast<size_t>(end - prefix.size()));
        // Keeps the list in numeric order, with 2 before 10. Equal numbers such as "1" and "01"
        // stay in listing order, because the upper bound lies behind those already present.
        auto where = std::upper_bound(found.begin(), found.end(), number, [](const std::u16string& n, const auto& f) {
            return CompareDigitRuns(n, f.first) < 0;
        });
        found.emplace(where, std::move(number), folder + name);
    }
    for (auto& [number, full] : found)
        frames.push_back(full);
    return frames.isEmpty() ? FALSE : TRUE;
}

void CMoviesBar::AdjustPath(QString& path)
{
    QStringList frames;
    // Not interruptible, since a search cut short would still answer TRUE with part of the frames.
    // When nothing is found the path stays as it was.
    if (!CollectFrames(frames, path, FALSE))
        return;
    path.clear();
    for (const QString& frame : frames)
        path += frame + QLatin1Char('\n');
}

int CMoviesBar::StartPreview()
{
    if (!CollectFrames(Frames, m_strPreviewPath, TRUE))
        return 0;
    // Must match Frames, whose positions are the frame numbers AnimatePreview receives.
    m_nFrames = static_cast<int>(Frames.size());
    return 1;
}

void CMoviesBar::StopPreview()
{
    Frames.clear();
    CGalleryBar::StopPreview();
}

BOOL CMoviesBar::AnimatePreview(int nFrame, QImage* pFrames, const QRect& rect)
{
    if (pFrames == nullptr || nFrame < 0 || nFrame >= Frames.size())
        return FALSE;
    // Without fitting, each frame fills the whole rectangle whatever its proportions, so frames of
    // different sizes cover one another completely.
    const QImage frame = ReadStretchedImage(Frames[nFrame], rect.size(), false, nullptr);
    if (frame.isNull())
        return FALSE;
    // Copies whole rows at four bytes a pixel and cuts them at the bottom and right edges of
    // pFrames. The rectangle must therefore start inside pFrames, which has to use a 32-bit
    // format.
    for (int y = 0; y < frame.height() && rect.top() + y < pFrames->height(); ++y)
        std::memcpy(pFrames->scanLine(rect.top() + y) + 4 * static_cast<size_t>(rect.left()), frame.constScanLine(y),
                    4 * static_cast<size_t>(std::min(frame.width(), pFrames->width() - rect.left())));
    return TRUE;
}

// Deliberately empty, so that a movie does not reach the image opener of the base class.
void CMoviesBar::OpenItem(void*, const QString&)
{
}
