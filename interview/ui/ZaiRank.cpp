// The ranking group: topic buttons, rank boxes and Clear.
#include "interview/ui/ZaiRank.h"

#include "interview/ui/ZaiTextButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// This is the pixel height of the group font used by the rank boxes.
constexpr int kGroupFontHeight = 20;
const char* const kClearLabel = "Clear";

} // namespace

CZaiRankGroup::CZaiRankGroup(QWidget* pParent)
    : QWidget(pParent)
{
    m_groupFont = QFont(QString::fromLatin1(CZaiTextButton::kDefaultFace));
    m_groupFont.setPixelSize(kGroupFontHeight);
    setFocusPolicy(Qt::NoFocus);
}

void CZaiRankGroup::SetUp(const QStringList& labels, UINT nMin, UINT nMax, bool bMinRequired,
    QObject* pTarget, const std::vector<CColorRefItem>& colors, const QFont& buttonFont)
{
    // SetUp may be called again. The old topic buttons, boxes and Clear are deleted before new
    // ones are built.
    qDeleteAll(m_Buttons);
    qDeleteAll(m_Boxes);
    delete m_pClear;
    m_Buttons.clear();
    m_Boxes.clear();
    m_Labels = labels;
    m_pTarget = pTarget;
    // A fresh logic discards any earlier ranking.
    m_Logic = CZaiRankLogic(static_cast<int>(labels.size()), nMin, nMax, bMinRequired);
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        auto* pButton = new CZaiTextButton(this);
        pButton->SetUp(buttonFont, nullptr, colors);
        // Each lambda captures its own index, so a press reports its topic; Clear reports -1.
        connect(pButton, &QAbstractButton::clicked, this, [this, i] { OnCommand(i); });
        // The filter lets Enter press the button (eventFilter).
        pButton->installEventFilter(this);
        m_Buttons.push_back(pButton);
        auto* pBox = new QLineEdit(this);
        pBox->setReadOnly(true);
        pBox->setFocusPolicy(Qt::NoFocus);
        pBox->setAlignment(Qt::AlignCenter);
        pBox->setFont(m_groupFont);
        pBox->setFrame(true);
        m_Boxes.push_back(pBox);
    }
    m_pClear = new CZaiTextButton(this);
    m_pClear->SetUp(buttonFont, nullptr, colors);
    connect(m_pClear, &QAbstractButton::clicked, this, [this] { OnCommand(-1); });
    m_pClear->installEventFilter(this);
    // Place runs first so the buttons have their size before fitting their text. Refresh then
    // shows empty boxes and the buttons that can be pressed.
    Place();
    Refresh();
}

CZaiTextButton* CZaiRankGroup::TopicButton(int n) const
{
    return n >= 0 && static_cast<std::size_t>(n) < m_Buttons.size() ? m_Buttons[static_cast<std::size_t>(n)]
                                                                    : nullptr;
}

QLineEdit* CZaiRankGroup::RankBox(int n) const
{
    return n >= 0 && static_cast<std::size_t>(n) < m_Boxes.size() ? m_Boxes[static_cast<std::size_t>(n)]
                                                                  : nullptr;
}

void CZaiRankGroup::Place()
{
    // The box is two digits wide plus 8 pixels, so ranks up to 99 fit.
    const int nBox = QFontMetrics(m_groupFont).horizontalAdvance(QStringLiteral("99")) + 8;
    const ZaiRankRects rects = CZaiRankLayout::Place(static_cast<int>(m_Buttons.size()), rect(), nBox);
    int nSmallest = 0;
    for (std::size_t i = 0; i < m_Buttons.size() && i < rects.buttons.size(); ++i) {
        m_Buttons[i]->setGeometry(rects.buttons[i]);
        m_Boxes[i]->setGeometry(rects.boxes[i]);
        const int nHeight
            = m_Buttons[i]->FitText(m_Labels.at(static_cast<qsizetype>(i)), CZaiTextButton::ALIGN_LEFT);
        // With no topics, nSmallest stays 0.
        nSmallest = i == 0 ? nHeight : std::min(nSmallest, nHeight);
    }
    // One size for all topics: the smallest any label needed.
    for (CZaiTextButton* pButton : m_Buttons)
        pButton->SetFontHeight(nSmallest);
    m_nFontHeight = nSmallest;
    // A resize can arrive before the first SetUp, while there is no Clear button yet.
    if (m_pClear) {
        m_pClear->setGeometry(rects.clear);
        m_pClear->FitText(QString::fromLatin1(kClearLabel));
    }
}

void CZaiRankGroup::Refresh()
{
    for (int i = 0; i < static_cast<int>(m_Buttons.size()); ++i) {
        const int nRank = m_Logic.Rank(i);
        // Rank 0 shows an empty box.
        m_Boxes[static_cast<std::size_t>(i)]->setText(nRank > 0 ? QString::number(nRank) : QString());
        m_Buttons[static_cast<std::size_t>(i)]->setEnabled(m_Logic.IsEnabled(i));
    }
}

void CZaiRankGroup::OnCommand(int nTopic)
{
    // Clear always yields nNotify 0, so the screen is told every time. A press notifies only when
    // Next's readiness flips.
    const ZaiRankChange change = nTopic < 0 ? m_Logic.Clear() : m_Logic.Press(nTopic);
    Refresh();
    if (change.nNotify >= 0)
        CZaiParamMessage::Send(m_pTarget.data(), ZAI_MSG_RESPONSE_CHANGED, change.nNotify, 0, this);
    // A button just disabled cannot keep the focus; the next pressable one takes it.
    QWidget* pFocus = focusWidget();
    // The first enabled topic in topic order takes the focus; Clear is never chosen.
    if (pFocus && !pFocus->isEnabled()) {
        for (CZaiTextButton* pButton : m_Buttons) {
            if (pButton->isEnabled()) {
                pButton->setFocus();
                break;
            }
        }
    }
}

bool CZaiRankGroup::ShowValue(const QString& strText)
{
    // SetValueText clears first, so a refused text leaves every box empty. Unlike OnCommand,
    // nothing is sent to the screen.
    const bool ok = m_Logic.SetValueText(strText);
    Refresh();
    return ok;
}

void CZaiRankGroup::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // Every resize places the children again and refits the topic font.
    Place();
}

bool CZaiRankGroup::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Enter on a topic or Clear presses it, as the screen's OnCommand hands
    // the group's keys to the group.
    if (pEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter)
            && pKey->modifiers() == Qt::NoModifier) {
            // Only enabled text buttons take Enter; other keys and targets go to the base filter.
            if (auto* pButton = qobject_cast<CZaiTextButton*>(pWatched); pButton && pButton->isEnabled()) {
                pButton->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}
