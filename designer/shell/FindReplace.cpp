// Find and replace on the window side: the find dialog, a document window's search and the main window's
// routing.
#include "designer/shell/FindReplace.h"

#include "designer/model/ElementItems.h"
#include "designer/model/VekDoc.h"
#include "designer/shell/HelpLinks.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekDialogs.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Msg(const char* text)
{
    // Message texts come as UTF-8 C strings and are converted for formatting.
    return QString::fromUtf8(text);
}

QString Quoted(const QString& s)
{
    // Wraps the find text in double quotes for message inserts.
    return u'"' + s + u'"';
}

// Where the selected text of a control lies on the screen: the lines of a
// text box's selection, or the whole of any other control.
QRect FoundTextRect(QWidget* pControl)
{
    if (auto* pText = qobject_cast<QTextEdit*>(pControl)) {
        // The rectangle runs from the cursor at the selection's start to the cursor at its end, so
        // a selection over several lines spans all of them. It is mapped from the viewport to
        // global coordinates so it can be compared with the dialog's frame.
        QTextCursor cursor = pText->textCursor();
        QTextCursor start(cursor);
        start.setPosition(cursor.selectionStart());
        QTextCursor end(cursor);
        end.setPosition(cursor.selectionEnd());
        const QRect rect = pText->cursorRect(start).united(pText->cursorRect(end));
        return QRect(pText->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    // Any other control counts as a whole, in global coordinates.
    return QRect(pControl->mapToGlobal(QPoint(0, 0)), pControl->size());
}

// The plain text of the field a match in an element lies in, as the search read it.
QString FoundFieldText(CVekDoc* pDoc, const CTextLocation& loc, DWORD dwLCID)
{
    // A negative row is a match on a response card, which has no element field to read.
    if (loc.m_iRow < 0)
        return QString();
    std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(static_cast<UINT>(loc.m_iRow));
    if (!pItems)
        return QString();
    // The character set is the language's font if the document has one for it, else the document's
    // default font.
    const CRichFontInfo* pFont = pDoc->GetFontForLng(dwLCID);
    const UINT nCharSet = pFont ? pFont->m_nCharSet : pDoc->GetDefaultFont().m_nCharSet;
    // A copy of the location is passed, so reading the field never moves the caller's location.
    CTextLocation at = loc;
    return pItems->GetNextTextField(loc.m_iField, 0, dwLCID, nCharSet, at);
}

// The order must match the dialog's five restrict boxes and their names. The constructor, GetFlags
// and RestrictBox all pair box i with flag i.
constexpr DWORD kRestrictFlags[5]
    = { FIND_QUESTION_TEXT, FIND_VAR_NAME, FIND_VAR_LABEL, FIND_SECTION, FIND_CARDS };

} // namespace

// ---- where a field is shown ----

QString FieldControlName(int iCtrl, int iSub)
{
    // Each control kind gives the label of the control that shows it. Unknown kinds give an empty
    // string.
    switch (iCtrl) {
    case TFC_QUESTION:
        return QStringLiteral("Text of Question:");
    case TFC_PROBE:
        return QStringLiteral("Text of probe(s):");
    case TFC_VAR_NAME:
        return QStringLiteral("Variable Name:");
    case TFC_VAR_LABEL:
        return QStringLiteral("Variable Label:");
    case TFC_SUFFIX:
        return QStringLiteral("Question Suffix:");
    case TFC_AUDIO:
        return QStringLiteral("Audio File Name:");
    case TFC_IMAGE:
        return QStringLiteral("File name:");
    case TFC_NOTES:
        return QStringLiteral("Notes");
    case TFC_ITEM_ID:
        return QStringLiteral("Item ID:");
    case TFC_INFO:
        return QStringLiteral("Text:");
    case TFC_MESSAGE:
        return QStringLiteral("Display message:");
    case TFC_LINK:
        return QStringLiteral("File name or URL:");
    case TFC_LAUNCH:
        // The control files to launch: CAPI first, then A-CASI.
        return iSub == 0 ? QStringLiteral("CAPI:") : iSub == 1 ? QStringLiteral("A-CASI:") : QString();
    case TFC_MARKER_ID:
        return QStringLiteral("Marker ID:");
    case TFC_DESCRIPTION:
        return QStringLiteral("Description:");
    case TFC_HEADING:
        return QStringLiteral("Text for Heading:");
    case TFC_PREFIX:
        // The language's own prefix; "New Prefix" is the one all languages share.
        return QStringLiteral("Translated Prefix");
    case TFC_STRING:
        return QStringLiteral("Character String:");
    case TFC_REPORT_FILE:
        return QStringLiteral("File name prefix:");
    case TFC_REPORT_FOLDER:
        return QStringLiteral("Folder name:");
    case TFC_REPORT_HEADER:
        return QStringLiteral("Header text:");
    case TFC_REPORT_FOOTER:
        return QStringLiteral("Footer text:");
    case TFC_REPORT_CONTENT:
        return QStringLiteral("body");
    default:
        return QString();
    }
}

// Walks both strings together to map an index in the stored plain text to an index in the shown
// text. For example, with plain "ab\r\ncd", shown "ab" + paragraph separator + "cd", and iPlain 4
// ('c'): 'a' and 'b' match; '\r' is skipped; '\n' pairs with the separator; this gives 3, where
// 'c' stands in the shown text.
int ShownPosition(const QString& strShown, const QString& strPlain, int iPlain)
{
    const auto isBreak = [](QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; };
    int i = 0;
    int j = 0;
    while (j < iPlain && j < strPlain.size() && i < strShown.size()) {
        const QChar shown = strShown[i];
        const QChar plain = strPlain[j];
        if (shown == plain || (isBreak(shown) && plain == u'\n')) {
            ++i;
            ++j;
        } else if (plain == u'\r' || plain == u'\n') {
            ++j; // a line end of the stored text that shows as nothing, or with the "\n" after it
        } else if (isBreak(shown)) {
            ++i; // a break the stored text gives as a control word
        } else {
            ++i; // one character shown another way (a tab, a page break)
            ++j;
        }
    }
    // A match starts at a character, never on the break before it.
    const bool bLineEnd = j < strPlain.size() && (strPlain[j] == u'\r' || strPlain[j] == u'\n');
    while (!bLineEnd && i < strShown.size() && isBreak(strShown[i]))
        ++i;
    return std::min(i, static_cast<int>(strShown.size()));
}

// ---- CFindHost ----

bool CFindHost::ReplaceFocusSelection(const QString& strReplace, const std::function<void()>& stored)
{
    // Only the focused line or text box with a selection can take the replacement. Without a
    // selection, false is returned and stored is never called.
    QWidget* pFocus = QApplication::focusWidget();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pFocus); pEdit && pEdit->hasSelectedText()) {
        pEdit->insert(strReplace);
    } else if (auto* pText = qobject_cast<QTextEdit*>(pFocus); pText && pText->textCursor().hasSelection()) {
        // The cursor returned is a copy, but inserting through it still edits the box's document.
        pText->textCursor().insertText(strReplace);
    } else {
        return false;
    }
    // stored runs only after the text is in the control.
    if (stored)
        stored();
    return true;
}

// ---- CFindReplace ----

bool CFindReplace::FindNextElement(const QString& strFind, DWORD dwFlags, bool bRepeat)
{
    CVekDoc* pDoc = m_pHost->FindDocument();
    // An empty find string or no document ends the search without a message.
    if (!pDoc || strFind.isEmpty())
        return false;
    // A new search starts at the active row unless this is a repeat of a search still under way.
    // With 10 elements and the end row (10) active, it starts at row 9. Row 0 is left alone.
    if (!bRepeat || !m_bSearching) {
        UINT nRow = m_pHost->FindActiveRow();
        const UINT nElements = pDoc->GetElementCount();
        // The end row has no text: the search starts at the last element.
        if (nRow >= nElements && nRow > 0)
            nRow = nElements - 1;
        // When the last match lies in the start row, the search resets from that match rather than
        // from the row's start.
        if (m_bMatched && m_lastMatch.m_iRow >= 0 && static_cast<UINT>(m_lastMatch.m_iRow) == nRow)
            m_loc.Reset(m_lastMatch);
        else
            m_loc.Reset(static_cast<int>(nRow));
        pDoc->FindStart(m_loc, dwFlags);
        // m_bSearching lets later repeats go on from m_loc instead of restarting.
        m_nBeginRow = nRow;
        m_bSearching = true;
    }
    if (pDoc->FindNext(m_pHost->FindLCID(), strFind, dwFlags, m_loc)) {
        m_lastMatch = m_loc;
        // m_iContinue marks the match's first character for a search that resumes from
        // m_lastMatch.
        m_lastMatch.m_iContinue = m_loc.m_iChar;
        m_bMatched = true;
        // m_found keeps the field text and the match span. A match at char 4 of a 3-character
        // string spans 4 to 7.
        m_found = { FoundFieldText(pDoc, m_loc, m_pHost->FindLCID()), m_loc.m_iCtrl, m_loc.m_iChar,
            m_loc.m_iChar + static_cast<int>(strFind.size()), m_loc.m_iSub };
        // A negative row is a card match, which opens the card dialog; an element match shows the
        // row and selects the text.
        if (m_loc.m_iRow < 0) {
            m_pHost->OpenCardDialog(pDoc->FindReplaceCard(m_loc.m_iCard), m_found.iCtrl, m_found.iFirst,
                m_found.iLast, m_found.iSub);
        } else {
            m_pHost->ShowElementView(static_cast<UINT>(m_loc.m_iRow));
            m_pHost->SetSelection(m_found.iCtrl, m_found.iFirst, m_found.iLast, m_found.iSub);
        }
        return true;
    }
    // A row that did not read has said so already.
    if (!pDoc->FindStopped()) {
        platform::prompt().Show(
            platform::FormatMessage(
                Msg(bRepeat ? VEK_MSG_ALL_FOUND : VEK_MSG_CANNOT_FIND), { Quoted(strFind) }),
            platform::Icon::Information);
    }
    return false;
}

void CFindReplace::ReplaceAll(const QString& strFind, const QString& strReplace, DWORD dwFlags)
{
    CVekDoc* pDoc = m_pHost->FindDocument();
    // Replace All needs both strings; an empty replacement does nothing.
    if (!pDoc || strFind.isEmpty() || strReplace.isEmpty())
        return;
    // The view's own edits are stored first, so the replacements build on them.
    if (!m_pHost->CommitElementView())
        return;
    UINT nRow = m_pHost->FindActiveRow();
    const UINT nElements = pDoc->GetElementCount();
    // The start row is clamped as in FindNextElement.
    if (nRow >= nElements && nRow > 0)
        nRow = nElements - 1;
    // A local location leaves Find Next's m_loc alone. The flags cleared below then make the next
    // Find Next start afresh.
    CTextLocation loc;
    loc.Reset(static_cast<int>(nRow));
    pDoc->FindStart(loc, dwFlags);
    m_pHost->BeginWaitCursor();
    // Passing the replacement makes each FindNext replace its match; the loop ends at the first
    // search that finds nothing.
    while (pDoc->FindNext(m_pHost->FindLCID(), strFind, dwFlags, loc, &strReplace)) { }
    m_pHost->EndWaitCursor();
    // The stored versions changed under the view: it shows the active row again.
    m_pHost->SelectRow(m_pHost->FindActiveRow(), true);
    m_bSearching = false;
    m_bMatched = false;

    UINT nCount = 0;
    QString strError;
    pDoc->FindReplaceResults(nCount, strError);
    QString strResult;
    // Zero, one and many replacements each have their own message, and only the last gives the
    // count.
    if (nCount == 0)
        strResult = Msg(VEK_MSG_NOTHING_REPLACED);
    else if (nCount == 1)
        strResult = platform::FormatMessage(Msg(VEK_MSG_REPLACED_ONE), { strFind });
    else
        strResult = platform::FormatMessage(Msg(VEK_MSG_REPLACED_MANY), { nCount, strFind });
    if (strError.isEmpty()) {
        platform::prompt().Show(strResult, platform::Icon::Information);
        return;
    }
    // The stop message turns the row number into a count from 1: row 4 is reported as 5. A stop
    // with no reason ends in "."; a negative row names the card at loc.m_iCard instead.
    const QString strWhy = strError.trimmed();
    const int iRow = pDoc->FindReplaceErrorRow();
    QString strText;
    if (iRow >= 0 && strWhy.isEmpty())
        strText = platform::FormatMessage(
            Msg(VEK_MSG_REPLACE_STOPPED), { strResult, static_cast<UINT>(iRow + 1), QStringLiteral(".") });
    else if (iRow >= 0)
        strText = platform::FormatMessage(
            Msg(VEK_MSG_REPLACE_STOPPED_WHY), { strResult, static_cast<UINT>(iRow + 1), strWhy });
    else
        strText = platform::FormatMessage(Msg(VEK_MSG_REPLACE_STOPPED_CARD),
            { strResult, pDoc->FindReplaceCard(loc.m_iCard),
                strWhy.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n\n") + strWhy });
    platform::prompt().Show(strText, platform::Icon::Warning);
}

// n is the replacement's length. A match at char 10 replaced by 3 characters moves the start to
// 12. With no character position, or an empty replacement, nothing changes.
void CFindReplace::FindAdjustStart(int n)
{
    // Downward the next search starts after the inserted text; upward it
    // starts before the match, where it would anyway.
    if (m_loc.m_iChar >= 0 && n > 0) {
        m_loc.m_iChar += n - 1;
        m_lastMatch.m_iChar += n - 1;
        m_lastMatch.m_iContinue = m_lastMatch.m_iChar;
    }
}

// Element numbers count from 1: 0, or more than the element count, is ignored. Element 3 selects
// row 2.
void CFindReplace::GoToElement(UINT nElement)
{
    CVekDoc* pDoc = m_pHost->FindDocument();
    if (!pDoc || nElement == 0 || nElement > pDoc->GetElementCount())
        return;
    // Uncommitted view edits that fail to store keep the view where it is.
    if (!m_pHost->CommitElementView())
        return;
    m_pHost->SelectRow(nElement - 1, true);
}

// ---- CFindTextDlg ----

CFindTextDlg::CFindTextDlg(
    const QString& strFind, const QString& strReplace, DWORD dwFlags, const QFont& font, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Find and Replace"));
    // Modeless, so the user can edit in the specification while the dialog is open.
    setModal(false);
    auto* pLayout = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    // MAX_CHARS both cuts the initial strings and limits what can be typed.
    m_pFind = new QLineEdit(strFind.left(MAX_CHARS), this);
    m_pReplace = new QLineEdit(strReplace.left(MAX_CHARS), this);
    // The boxes show the interview language's texts, so they take its font.
    for (QLineEdit* pEdit : { m_pFind, m_pReplace }) {
        pEdit->setMaxLength(MAX_CHARS);
        pEdit->setFont(font);
        // The boxes are made 8 pixels taller than the font's line height.
        pEdit->setMinimumHeight(QFontMetrics(font).height() + 8);
    }
    auto* pFindLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    pFindLabel->setBuddy(m_pFind);
    auto* pReplaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    pReplaceLabel->setBuddy(m_pReplace);
    pGrid->addWidget(pFindLabel, 0, 0);
    pGrid->addWidget(m_pFind, 0, 1);
    pGrid->addWidget(pReplaceLabel, 1, 0);
    pGrid->addWidget(m_pReplace, 1, 1);
    pLayout->addLayout(pGrid);

    auto* pOptions = new QHBoxLayout;
    auto* pChecks = new QVBoxLayout;
    m_pWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_pWholeWord->setChecked(dwFlags & FIND_WHOLE_WORD);
    m_pMatchCase->setChecked(dwFlags & FIND_MATCH_CASE);
    pChecks->addWidget(m_pWholeWord);
    pChecks->addWidget(m_pMatchCase);
    pOptions->addLayout(pChecks);
    auto* pDirection = new QGroupBox(QStringLiteral("Direction"), this);
    auto* pDirLayout = new QHBoxLayout(pDirection);
    m_pUp = new QRadioButton(QStringLiteral("&Up"), pDirection);
    m_pDown = new QRadioButton(QStringLiteral("&Down"), pDirection);
    (dwFlags & FIND_UP ? m_pUp : m_pDown)->setChecked(true);
    pDirLayout->addWidget(m_pUp);
    pDirLayout->addWidget(m_pDown);
    pOptions->addWidget(pDirection);
    pLayout->addLayout(pOptions);

    auto* pRestrict = new QGroupBox(QStringLiteral("Restrict Search To:"), this);
    auto* pRestrictLayout = new QVBoxLayout(pRestrict);
    static const char* const names[5] = { "Question and Information Text", "Variable Name", "Variable Label",
        "Section Header", "Response Card" };
    for (int i = 0; i < 5; ++i) {
        m_pRestrict[i] = new QCheckBox(QString::fromUtf8(names[i]), pRestrict);
        // Each restrict box starts from its flag at the same index.
        m_pRestrict[i]->setChecked(dwFlags & kRestrictFlags[i]);
        pRestrictLayout->addWidget(m_pRestrict[i]);
    }
    pLayout->addWidget(pRestrict);

    auto* pNote = new QHBoxLayout;
    pNote->addWidget(new QLabel(QStringLiteral("Replace All only updates a limited set of fields. "), this));
    auto* pHelp = new CHelpLinkCtrl(QStringLiteral("Help"), 1671, this);
    pHelp->setToolTip(QStringLiteral("Find and Replace All help topic"));
    pNote->addWidget(pHelp);
    pLayout->addLayout(pNote);

    auto* pButtons = new QHBoxLayout;
    m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_pReplaceBtn = new QPushButton(QStringLiteral("&Replace"), this);
    m_pReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pFindNext->setDefault(true);
    for (QPushButton* p : { m_pFindNext, m_pReplaceBtn, m_pReplaceAll, pCancel })
        pButtons->addWidget(p);
    pLayout->addLayout(pButtons);
    // The buttons only emit the dialog's signals; CFindRouter does the work.
    connect(m_pFindNext, &QPushButton::clicked, this, &CFindTextDlg::FindNext);
    connect(m_pReplaceBtn, &QPushButton::clicked, this, &CFindTextDlg::Replace);
    connect(m_pReplaceAll, &QPushButton::clicked, this, &CFindTextDlg::ReplaceAll);
    // Cancel closes the dialog; the router's WA_DeleteOnClose then deletes it.
    connect(pCancel, &QPushButton::clicked, this, &QDialog::close);
}

QString CFindTextDlg::GetFindString() const
{
    return m_pFind->text();
}

QString CFindTextDlg::GetReplaceString() const
{
    return m_pReplace->text();
}

DWORD CFindTextDlg::GetFlags() const
{
    // The flags are built from the controls each time, so a change in the dialog counts from the
    // next button press.
    DWORD dwFlags = 0;
    if (m_pUp->isChecked())
        dwFlags |= FIND_UP;
    if (m_pMatchCase->isChecked())
        dwFlags |= FIND_MATCH_CASE;
    if (m_pWholeWord->isChecked())
        dwFlags |= FIND_WHOLE_WORD;
    for (int i = 0; i < 5; ++i) {
        if (m_pRestrict[i]->isChecked())
            dwFlags |= kRestrictFlags[i];
    }
    return dwFlags;
}

// Only a single restrict flag finds a box; any other value, including combined flags, gives
// nullptr.
QCheckBox* CFindTextDlg::RestrictBox(DWORD dwFlag) const
{
    for (int i = 0; i < 5; ++i) {
        if (kRestrictFlags[i] == dwFlag)
            return m_pRestrict[i];
    }
    return nullptr;
}

// ---- CFindRouter ----

CFindRouter::CFindRouter(QWidget* pMainWindow, CFindWindows* pWindows)
    : m_pMainWindow(pMainWindow)
    , m_pWindows(pWindows)
{
}

CFindRouter::~CFindRouter()
{
    // The QPointer is null once the dialog has deleted itself on close, so this deletes only a
    // dialog still open.
    delete m_pDialog.data();
}

void CFindRouter::OnFindBox()
{
    // Only one dialog exists at a time; asking again brings the open one to the front.
    if (m_pDialog) {
        m_pDialog->show();
        m_pDialog->raise();
        m_pDialog->activateWindow();
        return;
    }
    // A new dialog starts from the stored find string, replacement and flags, so they survive
    // closing it.
    m_pDialog
        = new CFindTextDlg(m_strFind, m_strReplace, m_dwFlags, m_pWindows->LanguageFont(), m_pMainWindow);
    m_pDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_pDialog, &CFindTextDlg::FindNext, this, &CFindRouter::OnDialogFindNext);
    connect(m_pDialog, &CFindTextDlg::Replace, this, &CFindRouter::OnDialogReplace);
    connect(m_pDialog, &CFindTextDlg::ReplaceAll, this, &CFindRouter::OnDialogReplaceAll);
    m_pDialog->show();
}

// pbFindChanged reports whether the find string differs from the one used last.
void CFindRouter::TakeDialogValues(bool* pbFindChanged)
{
    const QString strFind = m_pDialog->GetFindString();
    if (pbFindChanged)
        *pbFindChanged = strFind != m_strFind;
    m_strFind = strFind;
    m_strReplace = m_pDialog->GetReplaceString();
    m_dwFlags = m_pDialog->GetFlags();
}

void CFindRouter::OnDialogFindNext()
{
    bool bChanged = false;
    TakeDialogValues(&bChanged);
    // Without an active document window the press only beeps, though the dialog's values are
    // already taken.
    CFindReplace* pFinder = m_pWindows->ActiveFinder();
    if (!pFinder) {
        QApplication::beep();
        return;
    }
    // A new find string restarts the search and is passed as not a repeat, so it begins at the
    // active row; an unchanged one goes on from the last match.
    if (bChanged)
        pFinder->Restart();
    // Find Next is no replace: Shift+F3 after it asks for a replace string again.
    m_strReplace.clear();
    // Only element matches move the dialog; a card match has opened the card dialog.
    if (pFinder->FindNextElement(m_strFind, m_dwFlags, !bChanged) && pFinder->Location().m_iRow >= 0)
        StepAside();
}

void CFindRouter::StepAside()
{
    if (!m_pDialog || !m_pMainWindow)
        return;
    // The match is selected in the control that now has its window's focus.
    QWidget* pFound = m_pMainWindow->focusWidget();
    if (pFound && pFound->isVisible()) {
        // The found text and the dialog are compared in global screen coordinates.
        const QRect found = FoundTextRect(pFound);
        const QRect dialog = m_pDialog->frameGeometry();
        if (dialog.intersects(found)) {
            // Under the text when there is room on the screen, else over it.
            const QScreen* pScreen = pFound->screen();
            const QRect area = pScreen ? pScreen->availableGeometry() : QRect();
            // Example: with found text ending at y 300 and a dialog 200 high at x 100, the dialog
            // moves to (100, 301) if that fits the screen's free area, else to (100, found.top -
            // 200). If neither fits, it stays. With no screen, it goes below.
            const QPoint below(dialog.left(), found.bottom() + 1);
            const QPoint above(dialog.left(), found.top() - dialog.height());
            if (!area.isValid() || area.contains(QRect(below, dialog.size())))
                m_pDialog->move(below);
            else if (area.contains(QRect(above, dialog.size())))
                m_pDialog->move(above);
        }
    }
    // Focus goes back to the control holding the match, so typing or F3 acts there rather than in
    // the dialog.
    m_pMainWindow->activateWindow();
    if (pFound)
        pFound->setFocus();
}

void CFindRouter::OnDialogReplace()
{
    TakeDialogValues(nullptr);
    // Replace with an empty replacement does nothing.
    if (m_strReplace.isEmpty())
        return;
    OnReplace();
}

void CFindRouter::OnDialogReplaceAll()
{
    TakeDialogValues(nullptr);
    CFindReplace* pFinder = m_pWindows->ActiveFinder();
    // Replace All needs an active window and a replacement; otherwise nothing happens.
    if (!pFinder || m_strReplace.isEmpty())
        return;
    pFinder->ReplaceAll(m_strFind, m_strReplace, m_dwFlags);
}

void CFindRouter::OnFindRepeat()
{
    CFindHost* pHost = m_pWindows->ActiveHost();
    // An open card dialog may handle the repeat itself.
    if (pHost && pHost->CardDialogTakes(false))
        return;
    CFindReplace* pFinder = m_pWindows->ActiveFinder();
    if (!pFinder) {
        QApplication::beep();
        return;
    }
    // With no find string yet, F3 opens the dialog instead.
    if (m_strFind.isEmpty()) {
        OnFindBox();
        return;
    }
    pFinder->FindNextElement(m_strFind, m_dwFlags, true);
}

void CFindRouter::OnReplace()
{
    CFindHost* pHost = m_pWindows->ActiveHost();
    CFindReplace* pFinder = m_pWindows->ActiveFinder();
    if (!pHost || !pFinder) {
        QApplication::beep();
        return;
    }
    // An empty replacement, as after Find Next, opens the dialog to ask for one.
    if (m_strReplace.isEmpty()) {
        OnFindBox();
        return;
    }
    if (pHost->CardDialogTakes(true))
        return;
    // The search goes on once the replacement is kept: an item or card dialog
    // that holds it has closed with OK, and the element view is committed.
    const QPointer<CFindRouter> pRouter(this);
    const int nLength = static_cast<int>(m_strReplace.size());
    // The callback keeps the replacement and moves the search start past the new text. It posts
    // UM_FINDREPEAT to the main window, or to the router when there is none, so the next search
    // runs once the current event has finished.
    const auto stored = [pRouter, pFinder, nLength] {
        if (!pRouter)
            return;
        pFinder->SaveReplace();
        pFinder->FindAdjustStart(nLength);
        QCoreApplication::postEvent(pRouter->m_pMainWindow ? static_cast<QObject*>(pRouter->m_pMainWindow)
                                                           : static_cast<QObject*>(pRouter.data()),
            new CWindowMessage(UM_FINDREPEAT));
    };
    // Beeps when the focused control has no selection to replace.
    if (!pHost->ReplaceFocusSelection(m_strReplace, stored))
        QApplication::beep();
}

void CFindRouter::OnGoToBox()
{
    CFindHost* pHost = m_pWindows->ActiveHost();
    CFindReplace* pFinder = m_pWindows->ActiveFinder();
    if (!pHost || !pFinder || !pHost->FindDocument()) {
        QApplication::beep();
        return;
    }
    CVekDoc* pDoc = pHost->FindDocument();
    // The dialog gets the active element as a number from 1 and the element count; GoToElement
    // checks the chosen number again.
    CDlgGoTo dlg(pHost->FindActiveRow() + 1, pDoc->GetElementCount(), m_pMainWindow);
    if (dlg.exec() == QDialog::Accepted)
        pFinder->GoToElement(dlg.GetElement());
}
