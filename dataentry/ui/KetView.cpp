/*
 * Shows a CKetFormModel in a scroll area, making edits and question labels only for the band of
 * the form that is in view; the band is rebuilt on every scroll or resize, starting from the
 * model's bookmarks. OnInitialUpdate measures the form font into KetMetrics, makes the model,
 * wires its callbacks to the view and has the controller build the form; SetOptions needs the
 * model made there. Keys typed in an edit reach the view through its event filter: movement keys
 * become LeaveField calls, and the configured function keys become Code commands. m_pKeyTarget
 * marks the edit whose event is being handled, so DestroyControls defers deleting it. The view
 * also prints status lists and runs the comments and code-list dialogs.
 */
#include "dataentry/ui/KetView.h"

#include "dataentry/ui/KetDialogs.h"

#include "common/RichFontInfo.h"
#include "common/VekVar.h"
#include "common/ZecItems.h"

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

CKetEdit::CKetEdit(int nField, WORD wFlags, QWidget* pParent)
    : QLineEdit(pParent)
    , m_nField(nField)
    , m_wFlags(wFlags)
{
}

bool CKetEdit::event(QEvent* pEvent)
{
    // A key with Ctrl held belongs to the window's accelerators (Ctrl+Home and
    // Ctrl+End move between interviews, not to the ends of the text). One that
    // no accelerator takes still reaches the edit as an ordinary key press.
    if (pEvent->type() == QEvent::ShortcutOverride
        && (static_cast<QKeyEvent*>(pEvent)->modifiers() & Qt::ControlModifier)) {
        pEvent->ignore();
        return true;
    }
    return QLineEdit::event(pEvent);
}

void CKetEdit::focusInEvent(QFocusEvent* pEvent)
{
    QLineEdit::focusInEvent(pEvent);
    // Every field entered, whether by tab, by click or by the model's own move, starts with its
    // whole text selected, so typing replaces the value.
    selectAll();
    emit focusGained(m_nField);
}

CKetView::CKetView(CKetInt* pKet, QWidget* pParent)
    : QAbstractScrollArea(pParent)
    , m_pKet(pKet)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

CKetView::~CKetView()
{
    // The controller holds this view's model as its form, so that link is cleared before the model
    // goes with the view.
    if (m_pKet)
        m_pKet->SetForm(nullptr);
}

void CKetView::Detach()
{
    // The edits go first because their connections call into the model; the form is unset before
    // the model is released.
    DestroyControls();
    if (m_pKet)
        m_pKet->SetForm(nullptr);
    m_pKet = nullptr;
    m_pModel.reset();
}

bool CKetView::OnInitialUpdate()
{
    // An empty font table gets a default entry, so GetAt(0) below always has a font.
    CZecGlobalItems& global = const_cast<CZecGlobalItems&>(m_pKet->GetGlobalItems());
    if (global.m_FontTable.GetSize() == 0) {
        CRichFontInfo font;
        font.SetName(QStringLiteral("Arial"));
        font.m_lSize = 20;
        global.m_FontTable.Add(font);
    }
    const CRichFontInfo* pFont = global.m_FontTable.GetAt(0);
    m_Font = QFont(pFont->m_strName);
    // Sizes are in half points: 20 gives 10 pt, and anything under 2 is raised to 2, giving 1 pt.
    m_Font.setPointSizeF(std::max<LONG>(pFont->m_lSize, 2) / 2.0);

    const QFontMetrics fm(m_Font);
    KetMetrics m;
    // The other measures follow the line height. For example, a line height of 30 gives a unit of
    // 10 and a first line at 15, and a 1920-pixel screen gives 1920/10 - 6 = 186 question
    // characters. Any result of 95 or less is raised to 96.
    m.nLineHeight = std::max(fm.boundingRect(QStringLiteral("999")).height(), fm.height());
    m.nCharUnit = std::max(1, m.nLineHeight / 3);
    m.nFirstLine = m.nLineHeight / 2;
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    const int nScreen = pScreen ? pScreen->geometry().width() : 1024;
    m.nMaxQuesChars = nScreen / m.nCharUnit - 6;
    if (m.nMaxQuesChars <= 95)
        m.nMaxQuesChars = 96;
    m.textWidth = [fm](const QString& s) { return fm.horizontalAdvance(s); };
    {
        // An edit's size hint is 17 "x" wide plus its frame and margins.
        QLineEdit probe;
        probe.setFont(m_Font);
        // The padding is what the size hint holds beyond its 17 character widths, and it is never
        // negative.
        m.nEditPadding = std::max(0, probe.sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x')));
    }

    m_pModel = std::make_unique<CKetFormModel>(m_pKet, m);
    CKetFormModel& model = *m_pModel;
    model.onBeep = [this] {
        ++m_nBeeps;
        QApplication::beep();
    };
    model.onSelectAll = [this](int n) {
        if (CKetEdit* p = EditOf(n))
            p->selectAll();
    };
    model.onFieldChanged = [this](int n) { UpdateEdit(n); };
    model.onShowField = [this](int n) { ShowField(n); };
    model.onComplete = [this] { emit interviewComplete(); };
    model.onFatal = [this] { emit fatalError(); };
    model.onComments = [this] { OnComments(); };
    // The command runs from the event loop once the current event is done. The timer is tied to
    // this view, and the model check covers a Detach that happens before it fires.
    model.onPostCommand = [this](UINT nCommand) {
        QTimer::singleShot(0, this, [this, nCommand] {
            if (m_pModel)
                m_pModel->RunCommand(nCommand);
        });
    };
    model.onPickCode = [this] { return OnShowList(); };
    m_pKet->SetBeep([this] {
        ++m_nBeeps;
        QApplication::beep();
    });
    m_pKet->SetEditCheckDialog([this](const QString& strMessage) {
        CEditDlg dlg(strMessage, this);
        return dlg.exec() == 2;
    });
    // When the build fails, the palette and scroll ranges are left unset and the caller gets
    // false.
    if (!m_pKet->BuildForm(&model))
        return false;
    // Fields read in the window colour when browsing, else in the scroll-bar
    // (button) colour; a disabled field keeps its text readable.
    m_EditPalette = palette();
    m_EditPalette.setColor(QPalette::Base,
        m_pKet->GetMode() == KETMODE_BROWSE ? palette().color(QPalette::Window)
                                            : palette().color(QPalette::Button));
    m_EditPalette.setColor(QPalette::Disabled, QPalette::Text, palette().color(QPalette::ButtonText));
    m_EditPalette.setColor(QPalette::Disabled, QPalette::Base, palette().color(QPalette::Window));
    UpdateScrollBars();
    return true;
}

void CKetView::SetOptions(const CZecGlobalItems& global)
{
    m_pModel->SetOptions(
        global.m_bAutoTab != 0, global.m_bShowVerifyMessage != 0, global.m_bShowAllCodes != 0);
    // Keys 1 to 24 stand for F1 to F24 (5 gives F5); any other value gives 0, meaning no key. The
    // order of this array matches the command array in HandleKey.
    const UINT keys[5] = { global.m_nDontKnowKey, global.m_nRefuseKey, global.m_nNotApplicableKey,
        global.m_nCodeListKey, global.m_nCheckMarkKey };
    for (int i = 0; i < 5; ++i)
        m_Keys[static_cast<std::size_t>(i)]
            = keys[i] >= 1 && keys[i] <= 24 ? Qt::Key_F1 + static_cast<int>(keys[i]) - 1 : 0;
    UpdateScrollBars();
}

void CKetView::UpdateScrollBars()
{
    if (!m_pModel)
        return;
    const QSize size = viewport()->size();
    // Each range is the form's extent beyond the viewport, so a form that fits gives 0 and no
    // scrolling. One arrow step moves one form line.
    verticalScrollBar()->setRange(0, std::max(0, m_pModel->GetFormHeight() - size.height()));
    verticalScrollBar()->setPageStep(size.height());
    verticalScrollBar()->setSingleStep(std::max(1, m_pModel->GetMetrics().nLineHeight));
    horizontalScrollBar()->setRange(0, std::max(0, m_pModel->GetFormWidth() - size.width()));
    horizontalScrollBar()->setPageStep(size.width());
}

CKetEdit* CKetView::EditOf(int nField) const
{
    // Only fields in the current band have an edit; any other field gives null.
    for (CKetEdit* p : m_Edits)
        if (p->GetField() == nField)
            return p;
    return nullptr;
}

void CKetView::DestroyControls()
{
    // The edit whose key (or focus) is being handled goes once that returns; the
    // others go now, so a long scroll leaves nothing behind.
    // The lists are emptied first: hiding a focused edit moves the focus, and
    // the view's own focus handling looks through them.
    std::vector<CKetEdit*> edits;
    std::vector<CKetStatic*> statics;
    edits.swap(m_Edits);
    statics.swap(m_Statics);
    for (CKetEdit* p : edits) {
        p->removeEventFilter(this);
        // Disconnecting stops a deferred edit from still sending typing or focus to the model.
        p->disconnect(this);
        if (p == m_pKeyTarget || p->hasFocus()) {
            p->hide();
            p->deleteLater();
        } else {
            delete p;
        }
    }
    for (CKetStatic* p : statics)
        delete p;
}

void CKetView::CreateVisibleControls()
{
    if (!m_pModel)
        return;
    // The focus state is taken before the edits are destroyed and is given back to the new edit of
    // the current field at the end.
    const bool bHadFocus = EditOf(m_pModel->GetCurrent()) && EditOf(m_pModel->GetCurrent())->hasFocus();
    DestroyControls();
    const int nTop = verticalScrollBar()->value();
    const int nLeft = horizontalScrollBar()->value();
    const int nBottom = nTop + viewport()->height();
    // Records which scroll value this band was built for, so ScrollTo and ShowField can tell when
    // it is stale.
    m_nBuiltFor = nTop;
    const KetMetrics& m = m_pModel->GetMetrics();
    // Edits and labels are 7/5 of a line tall: a 30-pixel line gives 42.
    const int nHeight = 7 * m.nLineHeight / 5;

    int nFirstQues = 0;
    int nFirstField = 0;
    // Takes the last bookmark above the top of the view. The loop stops at the first one at or
    // below the top, so the bookmarks must be in order of y.
    for (const CKetReference& ref : m_pModel->GetReferences()) {
        if (ref.y >= nTop)
            break;
        nFirstQues = ref.nQues;
        nFirstField = ref.nField;
    }
    const auto& fields = m_pModel->GetFields();
    for (int i = nFirstField; i < static_cast<int>(fields.size()); ++i) {
        const CKetField& f = fields[static_cast<std::size_t>(i)];
        // Fields run down the form, so the first one below the view ends the band; fields that end
        // above the top are skipped.
        if (f.y > nBottom)
            break;
        if (f.y + nHeight < nTop)
            continue;
        auto* p = new CKetEdit(i, f.wFlags, viewport());
        p->setFont(m_Font);
        p->setPalette(m_EditPalette);
        p->setGeometry(8 * m.nCharUnit - nLeft, f.y - nTop, f.width, nHeight);
        p->setText(f.strText);
        // The current field stays enabled even when the model would disable it, so it can hold the
        // focus. In browse mode every edit is disabled.
        p->setEnabled(m_pModel->IsFieldEnabled(i) || i == m_pModel->GetCurrent());
        if (m_pKet->GetMode() == KETMODE_BROWSE)
            p->setEnabled(false);
        p->installEventFilter(this);
        connect(p, &QLineEdit::textEdited, this, [this, p, i](const QString& s) {
            // Automatic tab may leave the field from inside the edit's own key handling.
            QObject* pPrevious = m_pKeyTarget;
            m_pKeyTarget = p;
            m_pModel->TextEdited(i, s);
            m_pKeyTarget = pPrevious;
        });
        connect(p, &CKetEdit::focusGained, this, [this](int n) {
            // A focus that the model itself asked for, through ShowField, lands on the current
            // field and is not reported back.
            if (n != m_pModel->GetCurrent())
                m_pModel->FocusField(n);
        });
        p->show();
        m_Edits.push_back(p);
    }
    const auto& ques = m_pModel->GetQuestions();
    for (int i = nFirstQues; i < static_cast<int>(ques.size()); ++i) {
        const CKetQues& q = ques[static_cast<std::size_t>(i)];
        if (q.y > nBottom)
            break;
        if (q.y + nHeight < nTop)
            continue;
        auto* p = new CKetStatic(q.text, viewport());
        p->setFont(m_Font);
        p->setForegroundRole(QPalette::Highlight);
        p->setGeometry(q.x - nLeft, q.y - nTop, q.width, nHeight);
        p->show();
        m_Statics.push_back(p);
    }
    if (bHadFocus)
        if (CKetEdit* p = EditOf(m_pModel->GetCurrent()))
            p->setFocus();
}

void CKetView::UpdateEdit(int nField)
{
    CKetEdit* p = EditOf(nField);
    if (!p)
        return;
    const CKetField& f = m_pModel->GetFields()[static_cast<std::size_t>(nField)];
    // setText does not emit textEdited, so the model's own writes never come back as typing.
    // Skipping an equal text keeps the operator's cursor and selection.
    if (p->text() != f.strText)
        p->setText(f.strText);
    p->setEnabled(m_pModel->IsFieldEnabled(nField));
}

void CKetView::ShowField(int nField)
{
    const CKetField& f = m_pModel->GetFields()[static_cast<std::size_t>(nField)];
    // Scrolls so that the field sits two thirds of the way down the viewport, kept within the
    // scroll range. For example, with a 600-pixel viewport and the field at y 1000, the target is
    // 600 and the field shows at 400.
    const int nTarget = std::clamp(f.y - 2 * viewport()->height() / 3, 0, verticalScrollBar()->maximum());
    if (nTarget != verticalScrollBar()->value())
        verticalScrollBar()->setValue(nTarget); // rebuilds the band
    else if (m_nBuiltFor != nTarget || !EditOf(nField))
        CreateVisibleControls();
    // A move can change which fields are enabled, so every edit in the band is updated.
    for (CKetEdit* p : m_Edits)
        p->setEnabled(m_pModel->IsFieldEnabled(p->GetField()));
    if (CKetEdit* p = EditOf(nField)) {
        if (p->text() != f.strText)
            p->setText(f.strText);
        p->setFocus();
        p->selectAll();
    }
}

void CKetView::ScrollTo(int y)
{
    verticalScrollBar()->setValue(y);
    // setValue gives no scroll event when the value is clamped or unchanged, so the band is
    // checked against the value it was built for.
    if (m_nBuiltFor != verticalScrollBar()->value())
        CreateVisibleControls();
}

void CKetView::scrollContentsBy(int, int)
{
    // Instead of moving the widgets, the band is rebuilt at the new offset, since fields that
    // scroll in need edits made for them.
    CreateVisibleControls();
}

void CKetView::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
    CreateVisibleControls();
}

void CKetView::focusInEvent(QFocusEvent* pEvent)
{
    QAbstractScrollArea::focusInEvent(pEvent);
    if (m_pModel)
        if (CKetEdit* p = EditOf(m_pModel->GetCurrent()))
            p->setFocus();
}

bool CKetView::HandleKey(QKeyEvent* pKey)
{
    // Ctrl keys are left to the window's accelerators. A true result consumes the key, so the edit
    // never sees it.
    if (pKey->modifiers() & Qt::ControlModifier)
        return false;
    const int nKey = pKey->key();
    const bool bShift = (pKey->modifiers() & Qt::ShiftModifier) != 0;
    switch (nKey) {
    case Qt::Key_Tab:
        if (!bShift) {
            m_pModel->LeaveField(true);
            return true;
        }
        m_pModel->LeaveField(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        m_pModel->LeaveField(true);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        m_pModel->LeaveField(false);
        return true;
    default:
        break;
    }
    static constexpr UINT commands[5] = { ID_CODE_DONT_KNOW, ID_CODE_REFUSED, ID_CODE_NOT_APPLICABLE,
        ID_CODE_SHOW_LIST, ID_CODE_CHECK_MARK };
    for (int i = 0; i < 5; ++i) {
        if (m_Keys[static_cast<std::size_t>(i)] == 0 || nKey != m_Keys[static_cast<std::size_t>(i)])
            continue;
        // Shift with the check-mark key runs Clear; with the other function keys, Shift makes no
        // difference. For example, a check-mark key of 6 makes F6 the check mark and Shift+F6
        // Clear.
        m_pModel->RunCommand(i == 4 && bShift ? ID_CODE_CLEAR : commands[i]);
        return true;
    }
    return false;
}

bool CKetView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress && qobject_cast<CKetEdit*>(pWatched) && m_pModel) {
        // The previous target is restored, so a nested key event does not clear the outer one's
        // mark.
        QObject* pPrevious = m_pKeyTarget;
        m_pKeyTarget = pWatched;
        const bool bHandled = HandleKey(static_cast<QKeyEvent*>(pEvent));
        m_pKeyTarget = pPrevious;
        if (bHandled)
            return true;
    }
    return QAbstractScrollArea::eventFilter(pWatched, pEvent);
}

void CKetView::PrintList(QPrinter& printer, const QString& strTitle, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    QFont font = m_Font;
    font.setPointSizeF(9.0); // size 18 in half points
    painter.setFont(font);
    const QFontMetrics fm(font, painter.device());
    const int nChar = std::max(1, fm.averageCharWidth());
    const int nLine = std::max(1, fm.height() * 3 / 2);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int nWidth = page.width();
    const int nHeight = page.height();
    // The header and the footer take six lines, and the rest of the page holds rows. Pages are
    // rounded up, and there is at least one, so an empty list still prints its header: 50 rows a
    // page gives 2 pages for 100 lines and 3 for 101.
    const int nPerPage = std::max(1, (nHeight - 6 * nLine) / nLine);
    const qsizetype nPages = std::max<qsizetype>(1, (lines.size() + nPerPage - 1) / nPerPage);
    const QString strDate = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The tab stops at 14 and 38 character widths: each column drawn at its stop.
    auto drawColumns = [&](int y, const QString& strLine) {
        const QStringList parts = strLine.split(QLatin1Char('\t'));
        const int stops[3] = { 0, 14 * nChar, 38 * nChar };
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // Columns past the third are all drawn at the third stop.
            const int x = 5 * nChar + (i < 3 ? stops[i] : stops[2]);
            painter.drawText(QRectF(x, y, nWidth - x, nLine), Qt::AlignLeft | Qt::AlignVCenter, parts.at(i));
        }
    };

    for (qsizetype nPage = 0; nPage < nPages; ++nPage) {
        if (nPage > 0)
            printer.newPage();
        painter.drawText(QPointF(5 * nChar, nLine), strTitle);
        painter.drawText(
            QRectF(0, 0, nWidth - 5 * nChar, nLine * 1.2), Qt::AlignRight | Qt::AlignBottom, strDate);
        // The first rule falls at 1.5 lines and the second at 2.75, and the rows begin at 3.5.
        const int nRule1 = nLine * 5 / 4 + nLine / 4;
        painter.drawLine(0, nRule1, nWidth, nRule1);
        drawColumns(nRule1 + nLine / 8, QStringLiteral("Record\tInterview Status\tID(s)"));
        const int nRule2 = nRule1 + nLine * 5 / 4;
        painter.drawLine(0, nRule2, nWidth, nRule2);
        int y = nLine * 7 / 2;
        for (qsizetype i = nPage * nPerPage; i < std::min<qsizetype>(lines.size(), (nPage + 1) * nPerPage);
             ++i) {
            drawColumns(y, lines.at(i));
            y += nLine;
        }
        // The page number stands in the last line of the page, under the foot rule.
        const int nFoot = nHeight - nLine * 5 / 4;
        painter.drawLine(0, nFoot, nWidth, nFoot);
        painter.drawText(QRectF(0, nHeight - nLine, nWidth, nLine), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("Page %1").arg(nPage + 1));
    }
    painter.end();
}

void CKetView::OnComments()
{
    CVekVar* pVar = m_pModel->VarOf(m_pModel->GetCurrent());
    // A field with no variable opens no dialog, and the notes are stored only when the dialog is
    // accepted.
    if (!pVar)
        return;
    CDlgNotes dlg(pVar->GetNotes(), this);
    if (dlg.exec() == QDialog::Accepted)
        pVar->SetNotes(dlg.GetText());
}

QString CKetView::OnShowList()
{
    const int n = m_pModel->GetCurrent();
    // Any current index outside the fields gives an empty result, which the model takes as Cancel.
    if (n < 0 || n >= m_pModel->GetFieldCount())
        return QString();
    const CKetField& f = m_pModel->GetFields()[static_cast<std::size_t>(n)];
    std::unique_ptr<CBlockItems> pItems = m_pKet->ReadItem(static_cast<UINT>(f.nRecord), false);
    const auto* pData = dynamic_cast<const CZecDataItems*>(pItems.get());
    CKetPickCode dlg(m_Font, this);
    // A row that does not read as data items gives a dialog with no codes.
    if (pData)
        for (const CZecCode& code : pData->m_Codes)
            dlg.AddRow(code.GetValue(), code.GetDesc());
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    // The chosen code goes back as decimal text, and the model commits it like typed text.
    return QString::number(dlg.GetChoice());
}
