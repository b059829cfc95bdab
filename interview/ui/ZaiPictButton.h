// CZaiPictButton, the owner-drawn picture button of yes/no, gender and picture answers.
#pragma once

#include "interview/ui/ZaiTextButton.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <vector>

// Four pictures from a bitmap set of the control file: normal, pressed,
// focused and disabled. Without a usable picture the button is a plain face
// with its label, so the answer can still be given.
class CZaiPictButton : public CZaiButtonBase
{
    Q_OBJECT
public:
    enum Picture { PICT_NORMAL = 0, PICT_PRESSED = 1, PICT_FOCUSED = 2, PICT_DISABLED = 3 };
    // A second focus frame is drawn inside buttons larger than this both ways.
    static constexpr int kLargeButton = 50;
    // A label drawn without a picture keeps this far from the edges, and its
    // font comes down no further than this.
    static constexpr int kLabelInset = 6;
    static constexpr int kMinLabelPixels = 6;

    explicit CZaiPictButton(QWidget* pParent = nullptr);

    // Decodes the set's four packed DIBs; a damaged or missing one stays absent.
    // Returns the number of pictures decoded.
    int SetBitmaps(const std::array<QByteArray, 4>& dibs);
    void SetPictures(const std::array<QImage, 4>& pictures);
    bool HasPicture(int nPicture) const;
    // Picture nPicture as decoded (null when absent).
    const QImage& Picture(int nPicture) const { return m_pictures.at(static_cast<size_t>(nPicture)); }
    // The control file's focus-frame width.
    void SetFocusFrame(int nWidth) { m_nFocusFrame = nWidth; }
    int GetFocusFrame() const { return m_nFocusFrame; }
    // What a button without its picture shows in place of it (empty: its label).
    void SetCaption(const QString& strCaption)
    {
        m_strCaption = strCaption;
        update();
    }
    const QString& Caption() const { return m_strCaption; }
    // The pixel size of the label as last drawn without a picture (0: not drawn so).
    int LabelPixels() const { return m_nLabelPixels; }
    // "&" + the hot key, or empty. Gives the button its key letter.
    void SetLabel(const QString& strLabel);
    QString GetLabel() const { return m_strLabel; }

    // Which picture is drawn: pressed when selected, else focused when focused,
    // else disabled when disabled, each only when present; else the normal one.
    static int ChoosePicture(bool bPressed, bool bFocused, bool bEnabled, const std::array<bool, 4>& present);
    int CurrentPicture() const;

    // The focus frames drawn on a focused button of this size: one inset by the
    // focus-frame width and, above 50 by 50 pixels, one 2 pixels further in.
    static std::vector<QRect> FocusFrames(const QRect& rcButton, int nFocusFrame);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    std::array<QImage, 4> m_pictures;
    int m_nFocusFrame = 0;
    int m_nLabelPixels = 0;
    QString m_strLabel;
    QString m_strCaption;
};
