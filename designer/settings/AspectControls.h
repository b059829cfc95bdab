// The size control (CAspect) and the colour sample (CColorBox) shared by the format element's pages and
// the product defaults sheet.
#pragma once

#include "common/ColorRefItem.h"

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

// A ratio within a range.
class CAspect : public QWidget
{
    Q_OBJECT
public:
    explicit CAspect(QWidget* pParent = nullptr);
    void SetRange(int nMin, int nMax);
    void SetRatio(int nRatio);
    int GetRatio() const;

signals:
    void ratioChanged(int nRatio);

private:
    QSlider* m_pSlider;
    QLabel* m_pValue;
};

// A sample of the chosen colours with the sample text.
class CColorBox : public QWidget
{
    Q_OBJECT
public:
    explicit CColorBox(QWidget* pParent = nullptr);
    void SetColors(COLORREF crForeground, COLORREF crBackground, bool bTexture);
    void SetSampleText(const QString& strText);
    const QString& GetSampleText() const { return m_strSample; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    COLORREF m_crFore = 0;
    COLORREF m_crBack = 0xFFFFFF;
    bool m_bTexture = false;
    QString m_strSample;
};
