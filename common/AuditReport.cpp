// CAuditTrail::Report, the audit trail printed as an RTF document.
#include "common/AuditTrail.h"

#include "common/RichFontInfo.h"
#include "common/RichStdioFile.h"
#include "platform/Locale.h"

#include <QDateTime>

namespace {

namespace loc = platform::locale;

// Widths of the report's columns, in characters.
constexpr qsizetype kUserWidth = 23;
// BreakActivity wraps the activity text at this width. kUserWidth cuts the operator's name.
constexpr qsizetype kActivityWidth = 39;
// Reasons go out in pieces of this many characters.
constexpr qsizetype kReasonPiece = 255;

// The user's short date format, as the page footer and the date column show it.
QString ShortDate(const QDate& date)
{
    // An invalid date gives an empty string instead of a formatted one.
    return date.isValid() ? loc::ShortDate(loc::kLocaleUserDefault, date) : QString();
}

// dwTime is read as seconds since the epoch and shown as the local date and time in the user's
// formats, joined by a blank.
QString DateColumn(DWORD dwTime)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dwTime));
    return ShortDate(when.date()) + QLatin1Char(' ') + loc::TimeString(loc::kLocaleUserDefault, when.time());
}

// Lines of at most kActivityWidth characters, broken at the last blank that
// fits; a run without a blank is cut at the width.
QStringList BreakActivity(QString text)
{
    QStringList lines;
    while (text.size() > kActivityWidth) {
        // The search runs backward from index kActivityWidth, so a blank at index 39 still yields
        // a full 39-character line and the blank itself is dropped. A blank at index 0 falls to
        // the hard cut.
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), kActivityWidth);
        if (blank > 0) {
            lines.append(text.left(blank));
            text = text.mid(blank + 1);
        } else {
            lines.append(text.left(kActivityWidth));
            text = text.mid(kActivityWidth);
        }
    }
    // The remainder, which may be empty, is always appended. The list therefore always has a first
    // line, and WriteActivity relies on that when it takes lines.front().
    lines.append(text);
    return lines;
}

void WriteReason(CRichStdioFile& out, const QString& strReason)
{
    out << "\\f0\\fs18 ";
    out.WriteText(QStringLiteral("Reason:  "));
    // For example, a reason of 600 characters goes out as 255, 255 and 90 characters.
    for (qsizetype at = 0; at < strReason.size(); at += kReasonPiece)
        out.WriteText(strReason.mid(at, kReasonPiece));
    out << "\\line\n";
}

void WriteModified(
    CRichStdioFile& out, const CAuditRecord& record, const QString& strDate, const QString& strUser)
{
    // \keepn keeps the first line with what follows it. The later lines are indented by 4320
    // twips, the Activity column's tab stop.
    out << "{\\keepn\\f0\\fs18 ";
    out.WriteText(strDate);
    out << "\\tab ";
    out.WriteText(strUser);
    out << "\\tab ";
    out.WriteText(QStringLiteral("Modified:  "));
    out.WriteText(QStringLiteral("Subject "));
    out << "\\f0\\fs18 ";
    out.WriteText(record.m_strIdentifiers);
    out << "\\par}";

    out << "{\\keepn\\li4320\\f0\\fs18 ";
    out.WriteText(QStringLiteral("Question:  "));
    out.WriteText(record.m_strQuestion);
    out << "\\line ";
    out.WriteText(QStringLiteral("Variable:  "));
    out.WriteText(record.m_strVariable);
    out << "\\par\\li0}\n";

    // The From and To lines sit outside braces, so their \li4320 indent stays in force until
    // Report writes \li0 after the record.
    out << "\\li4320\\f0\\fs18 ";
    out.WriteText(QStringLiteral("From:  "));
    out << "\\f0\\fs18 ";
    out.WriteText(record.m_strOldValue);
    out << "\\line\n";

    out << "\\f0\\fs18 ";
    out.WriteText(QStringLiteral("To: "));
    out << "\\f0\\fs18 ";
    out.WriteText(record.m_strNewValue);
    out << "\\line\n";

    if (!record.m_strReason.isEmpty())
        WriteReason(out, record.m_strReason);
}

void WriteActivity(
    CRichStdioFile& out, const CAuditRecord& record, const QString& strDate, const QString& strUser)
{
    // The Deleted flag wins over Undeleted; a record with neither flag is reported as Wrote.
    QString strActivity;
    if (record.m_wFlags & AUDIT_DELETED)
        strActivity = QStringLiteral("Deleted:  ");
    else if (record.m_wFlags & AUDIT_UNDELETED)
        strActivity = QStringLiteral("Undeleted:  ");
    else
        strActivity = QStringLiteral("Wrote:  ");
    const QStringList lines = BreakActivity(record.m_strIdentifiers);

    out << "{\\keepn\\f0\\fs18 ";
    out.WriteText(strDate);
    out << "\\tab ";
    out.WriteText(strUser);
    out << "\\tab ";
    out.WriteText(strActivity);
    out << "\\f0\\fs18 ";
    out.WriteText(lines.front());
    out << "\\par}";

    // The indent is opened only when continuation lines or a reason follow. Report resets it
    // afterwards.
    const bool bMore = lines.size() > 1 || !record.m_strReason.isEmpty();
    if (bMore)
        out << "\n\\li4320";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        out << "\\f0\\fs18 ";
        out.WriteText(lines.at(i));
        out << "\\line\n";
    }
    if (!record.m_strReason.isEmpty())
        WriteReason(out, record.m_strReason);
}

} // namespace

bool CAuditTrail::Report(
    CRichStdioFile* pFileAudit, const QString& strTitle, const CRichFontInfo* pFontInfo) const
{
    // If any pointer is null, nothing is written and the result is false.
    if (!pFileAudit || !m_pFile || !m_pDoc || !pFontInfo)
        return false;
    CRichStdioFile& out = *pFileAudit;

    // Every line of the report names font 0, so the one font is entered as font 0.
    CRichFontInfo font = *pFontInfo;
    // Only the copy is renumbered, so the caller's font is left unchanged. \deff0 below makes font
    // 0 the default.
    font.m_nFontNumber = 0;
    CRichFontTable fonts;
    fonts.Add(font);
    out << "{\\rtf1\\ansi\\deff0\\deflang1033 " << fonts.GetControlWords()
        << "\n{\\colortbl{\\red0\\green0\\blue0;}}\n";

    // The page header shows the centred title, then the column headings at tab stops of 2160 and
    // 4320 twips.
    out << "{\\header\\pard\\plain\\qc\\f0\\fs24\\b\\i ";
    out.WriteText(strTitle);
    out << "\\i0\\par\\par\\par\n";
    out << "\\fs22\\ql\\tx2160\\tx4320";
    out.WriteText(QStringLiteral("Date"));
    out << "\\tab ";
    out.WriteText(QStringLiteral("User"));
    out << "\\tab ";
    out.WriteText(QStringLiteral("Activity"));
    out << "\\b0\\par\\par}\n";

    // The footer shows today's date, then the page number at a right tab of 8640 twips.
    out << "{\\footer\\pard\\plain\\f0\\fs20\\i\\tqr\\tx8640 ";
    out.WriteText(ShortDate(QDate::currentDate()));
    out << "\\tab ";
    out.WriteText(QStringLiteral("Page"));
    out << " \\chpgn\\i0\\par }\n";

    out << "\\ql\\tx2160\\tx4320\\tx6480\\tx7200\n";

    // The records are written from the highest index down to 0. The loop stops as soon as the file
    // reports an error.
    for (int i = GetCount() - 1; i >= 0 && out.IsOk(); --i) {
        const std::unique_ptr<CAuditRecord> pRecord = CopyRecord(i);
        // A record that cannot be copied is skipped without a mark in the report.
        if (!pRecord)
            continue;
        const QString strDate = DateColumn(pRecord->m_dwTime);
        const QString strUser = pRecord->m_strOperator.left(kUserWidth);
        if (pRecord->m_wFlags & AUDIT_MODIFIED)
            WriteModified(out, *pRecord, strDate, strUser);
        else
            WriteActivity(out, *pRecord, strDate, strUser);
        // Both branches end the record's paragraph and reset the indent. A pasted record also gets
        // its note and an extra blank paragraph.
        if (pRecord->m_wFlags & AUDIT_PASTED) {
            out << "\\f0\\fs18 ";
            out.WriteText(QStringLiteral("(Correction made prior to add date)"));
            out << "\\par\\li0\\par\n";
        } else {
            out << "\\par\\li0";
        }
    }

    // This brace closes the \rtf1 group. IsOk then reports any write that failed along the way.
    out << "}";
    return out.IsOk();
}
