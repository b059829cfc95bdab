// CZaiNotes: the 255-character comment box.
#include "interview/ui/ZaiNotes.h"

#include "interview/ui/ZaiProbe.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

// The starting note is cut to kMaxChars before it is shown, and textChanged is connected only
// after that, so the initial fill never runs the limiter.
CZaiNotes::CZaiNotes(const QString& strNote, QWidget* pParent)
    : QDialog(pParent)
    , m_font(QStringLiteral("MS Sans Serif"), 12)
{
    setObjectName(QStringLiteral("ZaiNotes"));
    setWindowTitle(tr("Notes"));
    auto* pLayout = new QVBoxLayout(this);
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QStringLiteral("23105"));
    m_pEdit->setMinimumSize(360, 180);
    m_pEdit->setPlainText(strNote.left(kMaxChars));
    pLayout->addWidget(m_pEdit, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, &CZaiNotes::OnTextChanged);
    m_pEdit->setFocus();
}

void CZaiNotes::SetNotesFont(const QFont& font)
{
    m_font = font;
}

QString CZaiNotes::GetNote() const
{
    return m_pEdit->toPlainText().left(kMaxChars);
}

// Removes the overflow just before the cursor, where typed or pasted text ends. With 255 allowed,
// 260 characters and the cursor at 100 lose positions 95 to 99, and the cursor moves to 95. When
// the cursor is nearer the start than the overflow is long, the tail past kMaxChars is dropped
// instead.
QString CZaiNotes::Limit(const QString& strText, int& nCursor)
{
    const int nOver = static_cast<int>(strText.size()) - kMaxChars;
    if (nOver <= 0)
        return strText;
    nCursor = std::clamp(nCursor, 0, static_cast<int>(strText.size()));
    if (nCursor >= nOver) {
        QString str = strText;
        str.remove(nCursor - nOver, nOver);
        nCursor -= nOver;
        return str;
    }
    nCursor = std::min(nCursor, kMaxChars);
    return strText.left(kMaxChars);
}

void CZaiNotes::OnTextChanged()
{
    if (m_bLimiting)
        return;
    const QString strText = m_pEdit->toPlainText();
    if (strText.size() <= kMaxChars)
        return;
    int nCursor = m_pEdit->textCursor().position();
    const QString strLimited = Limit(strText, nCursor);
    // setPlainText emits textChanged again, and m_bLimiting keeps this handler from acting on its
    // own change; the caret is then put back at the adjusted position.
    m_bLimiting = true;
    m_pEdit->setPlainText(strLimited);
    QTextCursor cursor = m_pEdit->textCursor();
    cursor.setPosition(nCursor);
    m_pEdit->setTextCursor(cursor);
    m_bLimiting = false;
}

void CZaiNotes::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QFont f = m_font;
    // The point size comes from CZaiProbe::FitFontToBox for m_font and the viewport's height; a
    // font set after the box is shown takes effect at the next show.
    f.setPointSize(CZaiProbe::FitFontToBox(m_font, m_pEdit->viewport()->height()));
    m_pEdit->setFont(f);
}
