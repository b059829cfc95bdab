// The designer window's rules: pane texts, captions, placement, Alt keys, the progress rule, flags and recent
// files.
#include "designer/shell/VekShellRules.h"

#include "designer/shell/VekStrings.h"
#include "platform/Profile.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Profile section and key names are Latin-1 constants.
QString Key(const char* psz)
{
    return QString::fromLatin1(psz);
}

} // namespace

QString CVekShellRules::StatusCounts(UINT nCurrent, UINT nCount)
{
    // An open specification without elements stands on its end row.
    if (nCount == 0 && nCurrent == 0)
        return vekstr::Get(vekstr::IDS_NO_QUESTIONNAIRE);
    // The empty case (0 of 0) is checked first, so for example 1 of 0 or 6 of 5 shows End of
    // Elements, while 0 of 5 still formats as an element count.
    if (nCurrent > nCount)
        return vekstr::Get(vekstr::IDS_END_OF_ELEMENTS);
    return platform::FormatMessage(vekstr::Get(vekstr::IDS_ELEMENT_OF), { nCurrent, nCount });
}

QString CVekShellRules::RecentCaption(int n, const QString& strName)
{
    // The tenth item's mnemonic is its 0, giving "1&0 name"; any other n puts & before its first
    // digit, e.g. 3 gives "&3 name".
    if (n == 10)
        return QStringLiteral("1&0 ") + strName;
    return QStringLiteral("&%1 ").arg(n) + strName;
}

int CVekShellRules::RecentNumber(const QString& strCaption)
{
    // The whole number before the blank, its "&" taken out: reading from the
    // second character alone would make the tenth item ("1&0 ") number 0.
    const qsizetype nBlank = strCaption.indexOf(QLatin1Char(' '));
    // Rejects a caption with no blank (-1) or a blank in position 0 or 1, so "&3 a" passes with
    // its blank at 2, but "3 a" returns 0.
    if (nBlank <= 1)
        return 0;
    QString strDigits = strCaption.left(nBlank);
    strDigits.remove(QLatin1Char('&'));
    bool ok = false;
    const int n = strDigits.toInt(&ok);
    // Text that does not parse, or parses to zero or less (e.g. "&-2 x"), gives 0; "1&0 a" becomes
    // "10" and gives 10.
    return ok && n > 0 ? n : 0;
}

QString CVekShellRules::WindowCaption(int n, const QString& strCaption)
{
    return QStringLiteral("&%1 ").arg(n) + strCaption;
}

QString CVekShellRules::ShortName(const QString& strPath, const QString& strCurrentDir)
{
    // A relative strPath resolves against the process's working directory, not against
    // strCurrentDir.
    const QString strAbs = QFileInfo(strPath).absoluteFilePath();
    const QString strDir = QDir(strCurrentDir).absolutePath();
    // Appending '/' stops a sibling such as /home/u2 from matching /home/u; below it,
    // /home/u/a/b.vek becomes "a/b.vek", with forward slashes kept.
    if (strAbs.startsWith(strDir + QLatin1Char('/')))
        return strAbs.mid(strDir.size() + 1);
    return QDir::toNativeSeparators(strAbs);
}

QSize CVekShellRules::DefaultWindowSize(QSize baseUnits)
{
    // Dialog units: a quarter of the average character width across, an eighth
    // of the character height down, as MapDialogRect counts them.
    const int nWidth = 388 * baseUnits.width() / 4;
    const int nHeight = 220 * baseUnits.height() / 8;
    // Integer division truncates at each step; base units (8, 16) give 776 x 440, then a height of
    // 440 x 21 / 20 = 462.
    return QSize(nWidth, nHeight * 21 / 20);
}

QRect CVekShellRules::InitialGeometry(QSize defaultSize, const QRect& available)
{
    // With 776 x 462 in a 1920 x 1040 area at (0, 0), the result is 840 x 616 at (540, 212); a
    // size larger than the area is clipped and sits at the area's edge.
    const int nWidth = std::min(defaultSize.width() * 13 / 12, available.width());
    const int nHeight = std::min(defaultSize.height() * 4 / 3, available.height());
    const int nLeft = available.left() + (available.width() - nWidth) / 2;
    const int nTop = available.top() + (available.height() - nHeight) / 2;
    return QRect(nLeft, nTop, nWidth, nHeight);
}

QRect CVekShellRules::DocWindowGeometry(const QRect& remembered, const QRect& client)
{
    // An invalid remembered rectangle or an empty client area yields the client area itself.
    if (!remembered.isValid() || client.isEmpty())
        return client;
    const int nWidth = std::min(remembered.width(), client.width());
    const int nHeight = std::min(remembered.height(), client.height());
    // Because nWidth never exceeds the client width, the clamp bounds stay ordered; in client (0,
    // 0, 800, 600), a remembered left of 700 and width 300 is moved to 500.
    const int nLeft = std::clamp(remembered.left(), client.left(), client.left() + client.width() - nWidth);
    const int nTop = std::clamp(remembered.top(), client.top(), client.top() + client.height() - nHeight);
    return QRect(nLeft, nTop, nWidth, nHeight);
}

int CVekShellRules::AltMenuIndex(const QStringList& captions, QChar key)
{
    const QChar upper = key.toUpper();
    for (int i = 0; i < captions.size(); ++i) {
        const QString& s = captions[i];
        // Only a leading "&" counts, so "Save &As" never matches; the comparison ignores case, and
        // the first match wins.
        if (s.size() >= 2 && s[0] == QLatin1Char('&') && s[1].toUpper() == upper)
            return i;
    }
    return -1;
}

bool CVekShellRules::ShowProgressNow(std::int64_t lo, std::int64_t hi, std::int64_t p, std::int64_t t)
{
    // Cross-multiplied so no division is needed; lo 0, hi 100, p 10, t 500 gives 90 x 500 = 45000
    // > 10 x 2000, so it shows. At p == lo any t > 0 shows it, and at p == hi it never shows.
    return (hi - p) * t > (p - lo) * 2000;
}

CVekDisplayFlags CVekDisplayFlags::Read()
{
    const QString s = Key(VEK_SETTINGS);
    CVekDisplayFlags f;
    // Missing keys take these defaults (1, 2, 0, 1), and any nonzero stored value reads as on.
    f.bStatusBar = platform::Profile::GetInt(s, Key(VEK_STATUS_BAR), 1) != 0;
    f.bToolBar = platform::Profile::GetInt(s, Key(VEK_TOOL_BAR), 2) != 0;
    f.bElemBar = platform::Profile::GetInt(s, Key(VEK_ELEM_BAR), 0) != 0;
    f.bShowColors = platform::Profile::GetInt(s, Key(VEK_SHOW_COLORS), 1) != 0;
    return f;
}

bool CVekDisplayFlags::Write() const
{
    const QString s = Key(VEK_SETTINGS);
    // Each later write comes before "&& ok", so all four writes run even after a failure, and the
    // result is true only if all succeed.
    bool ok = platform::Profile::WriteInt(s, Key(VEK_STATUS_BAR), bStatusBar ? 1 : 0);
    ok = platform::Profile::WriteInt(s, Key(VEK_TOOL_BAR), bToolBar ? 2 : 0) && ok;
    ok = platform::Profile::WriteInt(s, Key(VEK_ELEM_BAR), bElemBar ? 1 : 0) && ok;
    ok = platform::Profile::WriteInt(s, Key(VEK_SHOW_COLORS), bShowColors ? 1 : 0) && ok;
    return ok;
}

QList<QRect> CVekShellRules::TileRects(const QRect& area, int n, bool bHorizontal)
{
    QList<QRect> rects;
    // A count of zero or less, or an empty area, gives an empty list.
    if (n <= 0 || area.isEmpty())
        return rects;
    const int nTotal = bHorizontal ? area.height() : area.width();
    const int nEach = nTotal / n;
    for (int i = 0; i < n; ++i) {
        const int nStart = i * nEach;
        // A height of 100 split three ways gives nEach 33 and heights 33, 33, 34 at offsets 0, 33,
        // 66.
        const int nSize = i + 1 == n ? nTotal - nStart : nEach;
        rects.append(bHorizontal ? QRect(area.left(), area.top() + nStart, area.width(), nSize)
                                 : QRect(area.left() + nStart, area.top(), nSize, area.height()));
    }
    return rects;
}
