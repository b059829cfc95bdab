// CZaiPictCtrl, the question picture beside the question text, with the lookup of picture names from a
// control file.
#pragma once

#include "platform/Types.h"

#include <QImage>
#include <QString>
#include <QWidget>

// Pictures are loaded on the GUI thread only: a worker reading the current
// question could find it freed under it. Names come from a control file made on
// another machine, so only their file-name part is used, found in the given
// folder whatever its case.
class CZaiPictCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr UINT IDS_UNSUPPORTED_PICTURE = 23401;
    static constexpr UINT IDS_CANNOT_OPEN_PICTURE = 23342;
    static constexpr const char* kUnsupportedPicture
        = "The file format of image file %1 is not a supported type.";
    static constexpr const char* kCannotOpenPicture = "Unable to open picture file %1%2.";
    // A picture file larger than this is not read.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    enum Result { Loaded, Unsupported, CannotOpen };

    explicit CZaiPictCtrl(QWidget* pParent = nullptr);

    // The file-name part of a stored name (after the last "/" or "\"); empty for
    // names that are no file name ("", ".", "..").
    static QString FileNamePart(const QString& strStored);
    // The path of the file in strFolder whose name equals the file-name part of
    // strStored, an exact match first, else ignoring case; empty when none.
    static QString FindInFolder(const QString& strFolder, const QString& strStored);
    // True for a ".png" name, in any case: such pictures are refused.
    static bool IsUnsupportedName(const QString& strStored);

    // Loads the picture (false on any failure, with no message).
    bool Load(const QString& strFolder, const QString& strFile, bool bStretch);
    // Load with the screen's messages: 23401 for a ".png" name, else 23342
    // (folder, file) when it does not load; both with an exclamation icon.
    Result LoadAndReport(const QString& strFolder, const QString& strFile, bool bStretch);
    void Clear();

    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& GetPicture() const { return m_picture; }
    bool IsStretched() const { return m_bStretch; }
    // Where the picture is drawn in a control of this size.
    QRect PictureRect() const;

signals:
    // After every load, on the GUI thread.
    void PictureLoaded(bool bLoaded);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_picture;
    bool m_bStretch = false;
};
