// CResultsDlg: the response values of a preview, their sorting and finding, and the buttons that log them.
#include "preview/ResultsDlg.h"

#include "common/TextPrep.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/ui/FontResizer.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "preview/NotesDlg.h"
#include "preview/PreviewFrameWnd.h"
#include "preview/SpecialCode.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A variable with this bit gets a row even without a value. It is never picked as the starting
// selection.
constexpr DWORD kVarAlwaysListed = 0x80000000;

// Width of a column from the text width w of its heading.
int ColumnWidth(int nColumn, int w)
{
    // Example: a heading 40 pixels wide gives Variable 2*40+60 = 140 and Label 7*40+10 = 290. Any
    // column not listed here gets w + 20.
    switch (nColumn) {
    case CResultsRow::VARIABLE:
        return 2 * w + 60;
    case CResultsRow::QUESTION:
        return w + 30;
    case CResultsRow::LABEL:
        return 7 * w + 10;
    case CResultsRow::CODE:
        return 2 * w + 20;
    case CResultsRow::DISPLAY:
        return 2 * w + 10;
    default:
        return w + 20;
    }
}

template <class T> int Order(const T& a, const T& b)
{
    // Three-way order from operator< alone, giving -1, 0 or 1, which CompareItems can negate. For
    // bools false < true, so rows lacking a code or a value come first when ascending.
    return a < b ? -1 : (b < a ? 1 : 0);
}

void SendToFrame(QWidget* pFrame, QEvent* pEvent)
{
    // The unique_ptr owns the event in every case. sendEvent delivers it before returning, and
    // with no frame the event is deleted unsent.
    std::unique_ptr<QEvent> p(pEvent);
    if (pFrame)
        QCoreApplication::sendEvent(pFrame, p.get());
}

} // namespace

// ---- the find box ----

CResultsFindBox::CResultsFindBox(QWidget* pParent)
    : QGroupBox(pParent)
{
    setObjectName(QStringLiteral("find1009"));
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(new QLabel(tr("Find what:"), this));
    m_pEdit = new QLineEdit(this);
    pLayout->addWidget(m_pEdit, 1);
    m_pVariable = new QRadioButton(tr("Variable"), this);
    m_pQuestion = new QRadioButton(tr("Question"), this);
    m_pVariable->setChecked(true);
    pLayout->addWidget(m_pVariable);
    pLayout->addWidget(m_pQuestion);
    m_pFindNext = new QPushButton(tr("&Find Next"), this);
    // Find Next is not an auto-default button, so the dialog's default stays OK.
    m_pFindNext->setAutoDefault(false);
    pLayout->addWidget(m_pFindNext);
    connect(m_pFindNext, &QPushButton::clicked, this, &CResultsFindBox::OnFindNext);
    connect(m_pEdit, &QLineEdit::returnPressed, this, &CResultsFindBox::OnFindNext);
    setFocusPolicy(Qt::StrongFocus);
}

void CResultsFindBox::OnFindNext()
{
    // Empty or whitespace-only text starts no search.
    const QString strText = m_pEdit->text().trimmed();
    if (strText.isEmpty())
        return;
    const bool bVariable = m_pVariable->isChecked();
    // Posted, as the dialog's message 1254: the search runs once this handler has returned.
    QTimer::singleShot(0, this, [this, strText, bVariable] { emit FindText(strText, bVariable); });
}

void CResultsFindBox::focusInEvent(QFocusEvent* pEvent)
{
    QGroupBox::focusInEvent(pEvent);
    // Focus given to the group box moves on to the edit, so typing goes straight into the search
    // text.
    m_pEdit->setFocus();
}

// ---- the dialog ----

CResultsDlg::CResultsDlg(
    CVekVersDict& dict, UINT nCharSet, const std::optional<CRichFontInfo>& font, bool bLog, QWidget* pParent)
    : QDialog(pParent)
    , m_font(font)
{
    setWindowTitle(prevstr::Get(prevstr::IDS_RESULTS_TITLE));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("list2000"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setColumnCount(CResultsRow::COLUMN_COUNT);
    QStringList headings;
    for (int c = 0; c < CResultsRow::COLUMN_COUNT; ++c)
        headings << prevstr::Get(prevstr::IDS_COL_VARIABLE + static_cast<UINT>(c));
    m_pList->setHeaderLabels(headings);
    // Clicking a heading sorts by that column. The indicator stays hidden because the direction
    // lives in Descending().
    m_pList->header()->setSectionsClickable(true);
    m_pList->header()->setSortIndicatorShown(false);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CResultsDlg::OnColumnClick);
    pLayout->addWidget(m_pList, 1);

    auto* pBottom = new QHBoxLayout;
    m_pFind = new CResultsFindBox(this);
    connect(m_pFind, &CResultsFindBox::FindText, this, &CResultsDlg::OnFindText);
    pBottom->addWidget(m_pFind, 1);
    auto* pButtons = new QVBoxLayout;
    m_pUpdateLog = new QPushButton(tr("&Update Log"), this);
    m_pUpdateLogNotes = new QPushButton(tr("Update Log with &Notes"), this);
    auto* pOk = new QPushButton(tr("OK"), this);
    for (QPushButton* p : { m_pUpdateLog, m_pUpdateLogNotes })
        p->setAutoDefault(false);
    pOk->setDefault(true);
    // Both log buttons stay disabled unless the caller reports an open log.
    m_pUpdateLog->setEnabled(bLog);
    m_pUpdateLogNotes->setEnabled(bLog);
    connect(m_pUpdateLog, &QPushButton::clicked, this, &CResultsDlg::OnUpdateLog);
    connect(m_pUpdateLogNotes, &QPushButton::clicked, this, &CResultsDlg::OnUpdateLogWithNotes);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    pButtons->addWidget(m_pUpdateLog);
    pButtons->addWidget(m_pUpdateLogNotes);
    pButtons->addWidget(pOk);
    pBottom->addLayout(pButtons);
    pLayout->addLayout(pBottom);

    if (m_font) {
        QFont f(m_font->m_strName);
        // The stored size is halved, with a floor of 1: 24 gives 12, and 1 gives 1. A zero or
        // negative size keeps the default point size.
        if (m_font->m_lSize > 0)
            f.setPointSize(static_cast<int>(std::max<LONG>(1, m_font->m_lSize / 2)));
        m_pList->setFont(f);
    }
    // Column widths follow the header's font, not the list's response font.
    const QFontMetrics fm(m_pList->header()->font());
    for (int c = 0; c < CResultsRow::COLUMN_COUNT; ++c)
        m_pList->setColumnWidth(c, ColumnWidth(c, fm.horizontalAdvance(headings[c])));

    // BuildRows also reports the row to select first; -1 selects nothing.
    m_Rows = BuildRows(dict, nCharSet, &m_nSelected);
    Fill();
    // The find box and the buttons stay clear of each other, with about ten rows of the list.
    const int nRow = std::max(m_pList->fontMetrics().height() + 4, 16);
    // Example: a 14-pixel list font makes rows 18 pixels high. Ten rows take 180 pixels, and the
    // header, the find box and 40 pixels are added to that.
    setMinimumSize(m_pFind->sizeHint().width() + pOk->sizeHint().width() + 40,
        nRow * 10 + m_pList->header()->sizeHint().height() + m_pFind->sizeHint().height() + 40);
    // The dialog opens at no less than 760 by 480, or at its minimum size when that is larger.
    resize(std::max(minimumWidth(), 760), std::max(minimumHeight(), 480));
    SelectRow(m_nSelected);
}

std::vector<CResultsRow> CResultsDlg::BuildRows(CVekVersDict& dict, UINT nCharSet, int* pSelected)
{
    std::vector<CResultsRow> rows;
    int nSelected = -1;
    // Rows follow dictionary order. nVar keeps each row's dictionary index, so a row can still be
    // found after sorting.
    for (UINT i = 0; i < dict.GetVarCount(); ++i) {
        CVekVar* pVar = dict.GetVarInfo(i);
        if (!pVar)
            continue;
        const CVekValue* pValue = pVar->GetVarData();
        const bool bSet = pValue && pValue->IsValueSet();
        if (!bSet && !(pVar->m_dwFlags & kVarAlwaysListed))
            continue;
        CResultsRow row;
        row.nVar = i;
        row.bSet = bSet;
        row.strColumn[CResultsRow::VARIABLE] = pVar->m_strName;
        row.strColumn[CResultsRow::QUESTION] = pVar->m_strText2;
        row.strColumn[CResultsRow::LABEL] = PlainText(pVar->m_strText11, nCharSet);
        if (bSet) {
            // A special answer shows the special's own code, which a skip
            // without a skip code lacks.
            if (pValue->IsSpecial() && !pValue->IsMissing()) {
                // A special without a code leaves bCode false and the Code column empty.
                const std::optional<LONG> code = SpecialCodeOf(*pVar, *pValue);
                row.bCode = code.has_value();
                row.lCode = code.value_or(0);
                if (code)
                    row.strColumn[CResultsRow::CODE] = QString::number(*code);
            } else {
                row.bCode = true;
                // An ordinary value sorts by GetValue and shows GetNumString.
                row.lCode = pVar->GetValue();
                row.strColumn[CResultsRow::CODE] = pVar->GetNumString();
            }
            row.dMin = pVar->GetBottom();
            row.dMax = pVar->GetTop();
            // A file path's display text is kept as stored; any other text is made plain in the
            // response character set.
            row.strColumn[CResultsRow::DISPLAY]
                = pVar->IsFilePath() ? pValue->m_strDisp : PlainText(pValue->m_strDisp, nCharSet);
            row.strColumn[CResultsRow::MINIMUM] = pVar->GetRangeMin();
            row.strColumn[CResultsRow::MAXIMUM] = pVar->GetRangeMax();
        }
        // Later rows overwrite nSelected. The selection is therefore the last listed row whose
        // m_iCombo is negative and which lacks the always-listed bit.
        if (pVar->m_iCombo < 0 && !(pVar->m_dwFlags & kVarAlwaysListed))
            nSelected = static_cast<int>(rows.size());
        rows.push_back(std::move(row));
    }
    if (pSelected)
        *pSelected = nSelected;
    return rows;
}

bool& CResultsDlg::Descending()
{
    // The direction is a function-local static, shared by every results dialog and kept from one
    // opening to the next. The static CompareItems reads it here.
    static bool s_bDescending = false;
    return s_bDescending;
}

int CResultsDlg::CompareItems(const CResultsRow& a, const CResultsRow& b, int nColumn)
{
    int n = 0;
    switch (nColumn) {
    case CResultsRow::VARIABLE:
    case CResultsRow::QUESTION:
    case CResultsRow::LABEL:
    case CResultsRow::DISPLAY:
        // Text columns compare case-sensitively. The result is folded to -1, 0 or 1 before it may
        // be negated.
        n = QString::compare(a.strColumn[nColumn], b.strColumn[nColumn], Qt::CaseSensitive);
        n = n < 0 ? -1 : (n > 0 ? 1 : 0);
        break;
    case CResultsRow::CODE:
        // Rows without a code sort together ahead of coded rows; coded rows are ordered by number.
        n = a.bCode != b.bCode ? Order(a.bCode, b.bCode) : Order(a.lCode, b.lCode);
        break;
    case CResultsRow::MINIMUM:
        // Rows without a value group apart from those with one, so their unfilled dMin or dMax
        // never mixes into the numeric order.
        n = a.bSet != b.bSet ? Order(a.bSet, b.bSet) : Order(a.dMin, b.dMin);
        break;
    case CResultsRow::MAXIMUM:
        n = a.bSet != b.bSet ? Order(a.bSet, b.bSet) : Order(a.dMax, b.dMax);
        break;
    default:
        break;
    }
    return Descending() ? -n : n;
}

void CResultsDlg::OnColumnClick(int nColumn)
{
    if (nColumn < 0 || nColumn >= CResultsRow::COLUMN_COUNT)
        return;
    // A second click on the same column flips the direction. A click on another column keeps the
    // current direction.
    if (nColumn == m_nLastColumn)
        Descending() = !Descending();
    m_nLastColumn = nColumn;
    // The current row's variable is read before the sort moves rows, then found again by nVar.
    const UINT nCurrent = CurrentRow() >= 0 ? RowVariable(CurrentRow()) : 0;
    const bool bHadCurrent = CurrentRow() >= 0;
    // stable_sort keeps equal rows in their previous order. Sorting by Variable and then by Code
    // leaves equal codes in name order.
    std::stable_sort(m_Rows.begin(), m_Rows.end(),
        [nColumn](const CResultsRow& a, const CResultsRow& b) { return CompareItems(a, b, nColumn) < 0; });
    // Fill rebuilds every item and loses the selection, which is why it is restored just after.
    Fill();
    if (bHadCurrent) {
        for (std::size_t i = 0; i < m_Rows.size(); ++i) {
            if (m_Rows[i].nVar == nCurrent) {
                SelectRow(static_cast<int>(i));
                break;
            }
        }
    }
}

void CResultsDlg::Fill()
{
    // The list always mirrors m_Rows in order, so an index into m_Rows is also a top-level item
    // index.
    m_pList->clear();
    for (const CResultsRow& row : m_Rows) {
        auto* pItem = new QTreeWidgetItem(m_pList);
        for (int c = 0; c < CResultsRow::COLUMN_COUNT; ++c)
            pItem->setText(c, row.strColumn[c]);
        pItem->setData(0, Qt::UserRole, row.nVar);
    }
}

void CResultsDlg::SelectRow(int nRow)
{
    // An index outside the list, -1 included, selects nothing.
    if (nRow < 0 || nRow >= m_pList->topLevelItemCount())
        return;
    QTreeWidgetItem* pItem = m_pList->topLevelItem(nRow);
    m_pList->setCurrentItem(pItem);
    pItem->setSelected(true);
    m_pList->scrollToItem(pItem);
    m_pList->setFocus();
}

UINT CResultsDlg::RowVariable(int n) const
{
    // An index outside m_Rows gives 0, the same as a real variable 0, so callers must check
    // CurrentRow first.
    return n >= 0 && static_cast<std::size_t>(n) < m_Rows.size() ? m_Rows[static_cast<std::size_t>(n)].nVar
                                                                 : 0;
}

int CResultsDlg::CurrentRow() const
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    return pItem ? m_pList->indexOfTopLevelItem(pItem) : -1;
}

void CResultsDlg::OnFindText(const QString& strText, bool bVariable)
{
    const int nCount = static_cast<int>(m_Rows.size());
    if (nCount == 0)
        return;
    // The start is wrapped to 0 when it lies past the rows.
    if (m_nFindStart >= nCount)
        m_nFindStart = 0;
    const int nColumn = bVariable ? CResultsRow::VARIABLE : CResultsRow::QUESTION;
    // Example: with 5 rows and m_nFindStart 3, rows 3, 4, 0, 1, 2 are tried in turn. A match at
    // row 4 makes the next search start at row 0.
    int n = m_nFindStart;
    do {
        if (m_Rows[static_cast<std::size_t>(n)].strColumn[nColumn].contains(strText, Qt::CaseInsensitive)) {
            SelectRow(n);
            m_nFindStart = n + 1 < nCount ? n + 1 : 0;
            return;
        }
        n = n + 1 < nCount ? n + 1 : 0;
    } while (n != m_nFindStart);
    // After a full circle without a match, the start is unchanged and focus returns to the search
    // text.
    platform::prompt().Show(platform::FormatMessage(prevstr::Get(prevstr::IDS_NOT_FOUND), { strText }),
        platform::Icon::Information);
    m_pFind->Edit()->setFocus();
}

void CResultsDlg::keyPressEvent(QKeyEvent* pEvent)
{
    // F3 without Ctrl repeats the find with the box's current text and choice. It is posted so it
    // runs after this handler returns.
    if (pEvent->key() == Qt::Key_F3 && !(pEvent->modifiers() & Qt::ControlModifier)) {
        QTimer::singleShot(0, m_pFind, [this] { m_pFind->OnFindNext(); });
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

void CResultsDlg::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // Only a width change resets the Display column, to a sixth of the dialog width.
    if (pEvent->oldSize().width() != pEvent->size().width())
        m_pList->setColumnWidth(CResultsRow::DISPLAY, width() / 6);
}

void CResultsDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    FitFont();
}

void CResultsDlg::FitFont()
{
    // m_bFontFitted makes the fit run once per dialog, and only when a response font was given.
    if (m_bFontFitted || !m_font)
        return;
    m_bFontFitted = true;
    // The response font shrinks until "Automatic" fits a twentieth of the list's height.
    const QRect client = m_pList->viewport()->rect();
    // Example: a 600 by 400 viewport gives a 598 by 20 box.
    const QRect box(0, 0, std::max(1, client.width() - 2), std::max(1, client.height() / 20));
    QFont font = m_pList->font();
    CFontResizer resizer;
    resizer.MakeItFit(m_pList->viewport(), font, QStringLiteral("Automatic"), box, 0);
    m_pList->setFont(font);
}

void CResultsDlg::OnUpdateLog()
{
    // The command goes to the top-level window of the dialog's parent. With no parent the event is
    // deleted unsent.
    QWidget* pFrame = parentWidget() ? parentWidget()->window() : nullptr;
    SendToFrame(pFrame, CWindowMessage::Command(prevcmd::ID_UPDATE_LOG));
}

void CResultsDlg::OnUpdateLogWithNotes()
{
    CNotesDlg dlg(this);
    // Cancelling the notes writes nothing.
    if (dlg.exec() != QDialog::Accepted)
        return;
    QWidget* pFrame = parentWidget() ? parentWidget()->window() : nullptr;
    const QString strNotes = dlg.GetNotes();
    // The notes event is sent first so the notes are waiting when the update command runs. Empty
    // notes still log a plain line.
    if (!strNotes.isEmpty())
        SendToFrame(pFrame, new CLogNotesEvent(strNotes));
    SendToFrame(pFrame, CWindowMessage::Command(prevcmd::ID_UPDATE_LOG));
}
