// CZaiPictCtrl: finding, loading and painting the question picture.
#include "interview/ui/ZaiPictCtrl.h"

#include "interview/ui/DibHeader.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

#include <algorithm>

namespace {

// Falls back to the built-in English text when the string lookup is empty.
QString Text(UINT nId, const char* pszDefault)
{
    const QString str = platform::Strings::Get(nId);
    return str.isEmpty() ? QString::fromUtf8(pszDefault) : str;
}

} // namespace

CZaiPictCtrl::CZaiPictCtrl(QWidget* pParent)
    : QWidget(pParent)
{
}

// Both separators are searched, and -1 (none) keeps the whole string. For example,
// "C:\pics\Photo.JPG" gives "Photo.JPG". An empty name, "." or ".." gives an empty result, so no
// folder is taken for a file.
QString CZaiPictCtrl::FileNamePart(const QString& strStored)
{
    const qsizetype nSlash
        = std::max(strStored.lastIndexOf(QLatin1Char('/')), strStored.lastIndexOf(QLatin1Char('\\')));
    QString strName = strStored.mid(nSlash + 1);
    // A drive prefix without a folder ("C:photo.jpg").
    if (strName.size() > 2 && strName.at(1) == QLatin1Char(':') && strName.at(0).isLetter())
        strName = strName.mid(2);
    if (strName.isEmpty() || strName == QLatin1String(".") || strName == QLatin1String(".."))
        return QString();
    return strName;
}

// Only the file name part is used, and an empty folder means the current directory. The exact path
// is tried first, then a case-insensitive scan in name order, so among names differing only by
// case the first in that order wins.
QString CZaiPictCtrl::FindInFolder(const QString& strFolder, const QString& strStored)
{
    const QString strName = FileNamePart(strStored);
    if (strName.isEmpty())
        return QString();
    const QDir dir(strFolder.isEmpty() ? QStringLiteral(".") : strFolder);
    if (QFileInfo(dir.filePath(strName)).isFile())
        return dir.filePath(strName);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(strName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

// Only the ".png" ending is checked, in any case.
bool CZaiPictCtrl::IsUnsupportedName(const QString& strStored)
{
    return FileNamePart(strStored).endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// Must run on the widget's thread. The old picture is cleared first, so a failure leaves the
// control empty. A file that is empty, over kMaxFileBytes or read short is not decoded.
// PictureLoaded is emitted whether or not the load succeeds.
bool CZaiPictCtrl::Load(const QString& strFolder, const QString& strFile, bool bStretch)
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_picture = QImage();
    m_bStretch = bStretch;
    bool bLoaded = false;
    const QString strPath = FindInFolder(strFolder, strFile);
    if (!strPath.isEmpty() && !IsUnsupportedName(strFile)) {
        QFile file(strPath);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.size() <= kMaxFileBytes) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() == file.size()) {
                m_picture = CDibHeader::DecodePicture(bytes);
                bLoaded = !m_picture.isNull();
            }
        }
    }
    update();
    emit PictureLoaded(bLoaded);
    return bLoaded;
}

// Unsupported names are refused before any lookup, with a warning naming the file; other failures
// warn with both folder and file. Each path emits PictureLoaded once, here or inside Load.
CZaiPictCtrl::Result CZaiPictCtrl::LoadAndReport(
    const QString& strFolder, const QString& strFile, bool bStretch)
{
    if (IsUnsupportedName(strFile)) {
        Clear();
        platform::prompt().Show(
            platform::FormatMessage(Text(IDS_UNSUPPORTED_PICTURE, kUnsupportedPicture), { strFile }),
            platform::Icon::Warning);
        emit PictureLoaded(false);
        return Unsupported;
    }
    if (!Load(strFolder, strFile, bStretch)) {
        platform::prompt().Show(platform::FormatMessage(Text(IDS_CANNOT_OPEN_PICTURE, kCannotOpenPicture),
                                    { strFolder, strFile }),
            platform::Icon::Warning);
        return CannotOpen;
    }
    return Loaded;
}

void CZaiPictCtrl::Clear()
{
    m_picture = QImage();
    update();
}

// Stretching fills the whole widget. Otherwise the picture keeps its own size from the top left
// and is clipped by the widget.
QRect CZaiPictCtrl::PictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    if (m_bStretch)
        return rect();
    return QRect(QPoint(0, 0), m_picture.size());
}

void CZaiPictCtrl::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Smoothing is used only when stretching, since a picture at its own size is not scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_bStretch);
    painter.drawImage(PictureRect(), m_picture);
}
