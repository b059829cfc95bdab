// CZaiStatic, the owner-drawn static text of the answer controls, plain or over the textured background.
#pragma once

#include "common/ColorRefItem.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class CZaiStatic : public QWidget
{
    Q_OBJECT
public:
    explicit CZaiStatic(QWidget* pParent = nullptr);

    void SetText(const QString& strText);
    QString GetText() const { return m_strText; }
    // The colour item drawn with (its foreground on its background).
    void SetColorItem(const CColorRefItem& item);
    // Item 8 of the table when it has one, else the system's window colours.
    void SetAnswerColors(const std::vector<CColorRefItem>& colors);
    const CColorRefItem& GetColorItem() const { return m_color; }
    // On a textured screen the text is drawn over the parent's texture, with no fill.
    void SetTextured(bool bTextured);
    void SetCentred(bool bCentred);
    void SetTextFont(const QFont& font);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strText;
    CColorRefItem m_color { 8 };
    bool m_bTextured = false;
    bool m_bCentred = false;
};
