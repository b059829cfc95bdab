// CZaiRankGroup, the ranking answer of the question screen: a grid of topic buttons, each with its rank box,
// and a Clear button.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiRankLogic.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class CZaiTextButton;
class QLineEdit;

// The group covers the response area; its children are placed by
// CZaiRankLayout. A press on a topic ranks it or takes its rank back
// (CZaiRankLogic); the group shows the ranks, enables the topics that can be
// pressed and tells the screen (0x7C22) when Next becomes possible or not.
class CZaiRankGroup : public QWidget
{
    Q_OBJECT
public:
    explicit CZaiRankGroup(QWidget* pParent = nullptr);

    // The topics' labels ("&%c%s%s", made by the builder), the record's counts,
    // the screen (pTarget), the colour items and the font of the topic buttons
    // (each shrinks to fit; all then take the smallest). The rank boxes use the
    // group font ("Tahoma", 20 units).
    void SetUp(const QStringList& labels, UINT nMin, UINT nMax, bool bMinRequired, QObject* pTarget,
        const std::vector<CColorRefItem>& colors, const QFont& buttonFont);

    // The topic presses and Clear (the group's OnCommand): nTopic -1 is Clear.
    void OnCommand(int nTopic);

    // The value text ("0,1,0,2,0") and the number of ranked topics.
    QString ValueText() const { return m_Logic.ValueText(); }
    int Count() const { return m_Logic.Count(); }
    const CZaiRankLogic& Logic() const { return m_Logic; }
    // Shows a recorded value; nothing is sent to the screen. False (and an
    // empty ranking) when the text does not make a ranking of these topics.
    bool ShowValue(const QString& strText);

    CZaiTextButton* TopicButton(int n) const;
    QLineEdit* RankBox(int n) const;
    CZaiTextButton* ClearButton() const { return m_pClear; }
    int FontHeight() const { return m_nFontHeight; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Place();
    void Refresh();

    CZaiRankLogic m_Logic { 0, 0, 0, false };
    std::vector<CZaiTextButton*> m_Buttons;
    std::vector<QLineEdit*> m_Boxes;
    CZaiTextButton* m_pClear = nullptr;
    QStringList m_Labels;
    QPointer<QObject> m_pTarget;
    QFont m_groupFont;
    int m_nFontHeight = 0;
};
