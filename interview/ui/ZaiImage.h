// CZaiImage, the box that shows a question's picture.
#pragma once

#include "common/ColorRefItem.h"
#include "platform/Types.h"

#include <QDialog>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QPushButton;

// The picture fills the client area less 10 pixels at each side and the OK
// button's height + 30 at the bottom. Pictures are loaded on the GUI thread:
// a caller elsewhere hands over an image it read there, or the path.
class CZaiImage : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23341;
    static constexpr int kMargin = 10;
    static constexpr int kButtonGap = 30;

    explicit CZaiImage(QWidget* pParent = nullptr);

    // False (nothing shown) when the file does not load; the caller reports 23342.
    bool LoadPicture(const QString& strPath);
    void SetPicture(const QPixmap& picture);
    bool HasPicture() const { return !m_picture.isNull(); }
    void SetColors(COLORREF crText, COLORREF crBack);
    QPushButton* OkButton() const { return m_pOk; }
    QRect PictureRect() const;

    static QRect PictureArea(const QSize& client, int nButtonHeight);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap m_picture;
    QPushButton* m_pOk = nullptr;
};
