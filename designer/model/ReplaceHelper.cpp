// CReplaceHelper: the checks replaced texts pass before a record takes them.
#include "designer/model/ReplaceHelper.h"

#include "common/TextPrep.h"
#include "designer/model/TextTools.h"
#include "platform/Strings.h"

#include <QUrl>

namespace {

// The message constants are UTF-8 char arrays, and this turns one into a QString.
QString Msg(const char* text)
{
    return QString::fromUtf8(text);
}

// Puts the field's name in front of a message through VEK_MSG_REPLACE_IN_FIELD, so the user sees
// which field failed.
QString InField(const QString& strField, const QString& strMessage)
{
    return platform::FormatMessage(Msg(VEK_MSG_REPLACE_IN_FIELD), { strField, strMessage });
}

// The characters a token collects: letters, digits and "_".
bool IsTokenChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool PlainFileName(const QString& strName)
{
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : strName) {
        if (bad.contains(c) || c.isSpace() || c.unicode() < 32)
            return false;
    }
    return true;
}

} // namespace

bool CReplaceHelper::CheckLength(
    const QString& strField, const QString& strText, UINT nMax, QString& strError)
{
    // The text passes when its length is at most nMax. With nMax 8, an eight-character text passes
    // and a nine-character text fails.
    if (static_cast<qsizetype>(nMax) >= strText.size())
        return true;
    strError = platform::FormatMessage(Msg(VEK_MSG_REPLACE_LENGTH), { strField, nMax });
    return false;
}

bool CReplaceHelper::CheckTokens(
    const QString& strField, QString& strText, DWORD dwFlags, UINT nCharSet, QString& strError)
{
    // The limit applies to the stored text before any markup is stripped, so rich-text format
    // instructions count toward the 32767.
    if (strText.size() > 32767) {
        strError = InField(strField, Msg(VEK_MSG_TEXT_TOO_LONG));
        return false;
    }
    // A rich text is scanned through its plain form, so markup characters are never read as
    // substitution forms.
    const QString plain = (dwFlags & TOKENS_RICH) ? PlainText(strText, nCharSet) : strText;
    const auto bad = [&](const QString& strForm) {
        strError = InField(strField, platform::FormatMessage(Msg(VEK_MSG_BAD_SUBST), { strForm }));
        return false;
    };
    // Returns true when VarForm gives 0 for the name. VarForm works on a copy, so the message
    // quotes the name as it was typed.
    const auto badVar = [&](const QString& strName, bool bTokens) {
        QString form = strName;
        const UINT nId = VarForm(form, bTokens);
        if (nId == 0)
            return true;
        strError = InField(
            strField, platform::FormatMessage(Msg(VEK_MSG_BAD_SUBST_VAR), { strName, VarFormMessage(nId) }));
        return false;
    };
    const qsizetype len = plain.size();
    QStringList upper; // tokens to write in upper case
    for (qsizetype i = 0; i < len; ++i) {
        if (plain[i] != u'&')
            continue;
        // "&&" is an escaped ampersand. Both characters are skipped, so the second one cannot
        // start a form.
        if (i + 1 < len && plain[i + 1] == u'&') {
            ++i;
            continue;
        }
        // A lone "&" at the end of the text, or one followed by whitespace, is invalid.
        if (i + 1 >= len || plain[i + 1].isSpace())
            return bad(QStringLiteral("&"));
        const QChar first = plain[i + 1];
        // "&[name]" is a variable form. It needs a closing "]" and a name that is not blank and
        // holds no "&". TOKENS_NO_VARS refuses it even when it is well formed.
        if (first == u'[') {
            const qsizetype close = plain.indexOf(u']', i + 2);
            if (close < 0)
                return bad(u'&' + plain.mid(i + 1));
            const QString name = plain.mid(i + 2, close - i - 2);
            if (name.trimmed().isEmpty() || name.contains(u'&'))
                return bad(QStringLiteral("&[") + name + u']');
            if (dwFlags & TOKENS_NO_VARS) {
                strError = InField(strField, Msg(VEK_MSG_NO_SUBST));
                return false;
            }
            if (!badVar(name, true))
                return false;
            // The scan goes on after the "]", so the variable name is never read again as tokens.
            i = close;
            continue;
        }
        // Report texts also take "&{name}", "&?name" and "&*name". For example "&{AGE}" at i 0
        // gives name "AGE", end 6 after the "}", and i 5.
        const bool bReport = (dwFlags & (TOKENS_REPORT_BODY | TOKENS_PAGE)) != 0;
        if (bReport && (first == u'{' || first == u'?' || first == u'*')) {
            qsizetype end = i + 2;
            while (end < len && IsTokenChar(plain[end]))
                ++end;
            const QString name = plain.mid(i + 2, end - i - 2);
            if (first == u'{') {
                if (end >= len || plain[end] != u'}')
                    return bad(plain.mid(i, end - i));
                ++end;
            }
            if (name.isEmpty())
                return bad(plain.mid(i, end - i));
            if (!badVar(name, false))
                return false;
            i = end - 1;
            continue;
        }
        // Any other form is a bare token made of letters, digits and "_", compared in upper case.
        // Page texts accept FLN, FLP, PGN and PGT; texts with neither report flag accept TXT, ALT
        // and LBL. A report body accepts none of them.
        qsizetype end = i + 1;
        while (end < len && IsTokenChar(plain[end]))
            ++end;
        const QString token = plain.mid(i + 1, end - i - 1).toUpper();
        // An "&" followed by a character that cannot start a token, such as "&-", gives an empty
        // token.
        if (token.isEmpty())
            return bad(u'&' + QString(first));
        bool bOk = false;
        if (dwFlags & TOKENS_PAGE)
            bOk = token == u"FLN" || token == u"FLP" || token == u"PGN" || token == u"PGT";
        else if (!(dwFlags & TOKENS_REPORT_BODY))
            bOk = token == u"TXT" || token == u"ALT" || token == u"LBL";
        if (!bOk)
            return bad(u'&' + token);
        // Only accepted tokens are recorded, for the rewrite that follows.
        upper.append(token);
        i = end - 1;
    }
    // Accepted tokens are stored in upper case, wherever the text holds them.
    for (const QString& token : upper) {
        qsizetype at = 0;
        const QString amp = u'&' + token;
        // The search runs case-insensitively on the stored text and not on its plain form, so
        // "&txt" becomes "&TXT" wherever it stands among the markup.
        while ((at = strText.indexOf(amp, at, Qt::CaseInsensitive)) >= 0) {
            // An occurrence that follows another "&" belongs to an escaped "&&" and is left as
            // written.
            if (at == 0 || strText[at - 1] != u'&')
                strText.replace(at, amp.size(), amp);
            at += amp.size();
        }
    }
    return true;
}

bool CReplaceHelper::CheckFileName(
    const QString& strField, const QString& strText, bool bImage, QString& strError)
{
    // The name is judged with its outer blanks trimmed, and an empty name passes.
    const QString name = strText.trimmed();
    if (name.isEmpty())
        return true;
    // Audio fields also accept "No Audio" or "NoAudio" in any case.
    if (!bImage
        && (name.compare(QStringLiteral("No Audio"), Qt::CaseInsensitive) == 0
            || name.compare(QStringLiteral("NoAudio"), Qt::CaseInsensitive) == 0))
        return true;
    if (!PlainFileName(name)) {
        strError = InField(strField, Msg(VEK_MSG_BAD_FILE_NAME));
        return false;
    }
    if (bImage) {
        for (qsizetype i = 0; i < name.size(); ++i) {
            // In an image name each "&" must be followed by "C" or "c". For example "pic&c.png"
            // passes and "a&b.png" fails.
            if (name[i] == u'&' && (i + 1 >= name.size() || name[i + 1].toUpper() != u'C')) {
                strError = InField(strField, Msg(VEK_MSG_IMAGE_AMPERSAND));
                return false;
            }
        }
        static const QStringList exts = { ".BMP", ".GIF", ".JPG", ".ICO", ".EMF", ".PNG" };
        // The last four characters, upper-cased, must be one of the listed extensions. "logo.png"
        // passes as ".PNG", and "x.jpeg" fails because it ends in "JPEG".
        if (!exts.contains(name.right(4).toUpper())) {
            strError = InField(strField, Msg(VEK_MSG_IMAGE_EXTENSION));
            return false;
        }
    }
    return true;
}

bool CReplaceHelper::CheckMarker(const QString& strText, QString& strError)
{
    // The trimmed marker may have at most 32 characters, and it may not be NEXTCAT or LASTQUES in
    // any case.
    const QString marker = strText.trimmed();
    if (marker.size() > 32)
        strError = Msg(VEK_MSG_MARKER_LENGTH);
    else if (marker.compare(QStringLiteral("NEXTCAT"), Qt::CaseInsensitive) == 0)
        strError = Msg(VEK_MSG_MARKER_NEXTCAT);
    else if (marker.compare(QStringLiteral("LASTQUES"), Qt::CaseInsensitive) == 0)
        strError = Msg(VEK_MSG_MARKER_LASTQUES);
    else
        return true;
    return false;
}

bool CReplaceHelper::CheckItemName(QString& strText, bool bAllowCatToken, QString& strError)
{
    // strText is trimmed in place, so the caller gets the trimmed ID back.
    strText = strText.trimmed();
    int nTokens = 0;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] != u'&')
            continue;
        if (!bAllowCatToken) {
            strError = Msg(VEK_MSG_ITEM_NO_AMP);
            return false;
        }
        // Every "&" must come before a "C", and only one such token may appear. "a&c&c" fails at
        // the second "&".
        if (i + 1 >= strText.size() || strText[i + 1].toUpper() != u'C') {
            strError = Msg(VEK_MSG_ITEM_ONLY_C);
            return false;
        }
        if (++nTokens > 1) {
            strError = Msg(VEK_MSG_ITEM_ONE_C);
            return false;
        }
        // The token letter is stored in upper case, so "q&c" becomes "q&C".
        strText[i + 1] = u'C';
    }
    for (const QChar c : strText) {
        if (c == u'{' || c == u'}' || c == u'\\' || c == u',') {
            strError = Msg(VEK_MSG_ITEM_CHARS);
            return false;
        }
    }
    // An ID fails only when its first five characters match one of these prefixes in any case and
    // the rest is a non-empty run of digits. "Info-12" fails, while "Info-" and "Info-1a" pass.
    static const QStringList defaults = { "Info-", "Sect-", "Skip-", "Edit-" };
    const QString rest = strText.mid(5);
    bool bDigits = !rest.isEmpty();
    for (const QChar c : rest)
        bDigits = bDigits && c >= u'0' && c <= u'9';
    if (bDigits && defaults.contains(strText.left(5), Qt::CaseInsensitive)) {
        strError = Msg(VEK_MSG_ITEM_DEFAULT);
        return false;
    }
    return true;
}

bool CReplaceHelper::CheckLink(const QString& strText, QString& strError)
{
    // The link is judged trimmed, and an empty link passes.
    const QString link = strText.trimmed();
    if (link.isEmpty())
        return true;
    static const QString bad = QStringLiteral("\\*?\"<>|;");
    bool bOk = true;
    // Any character from the bad set, or any control character, rejects the link before its form
    // is looked at.
    for (const QChar c : link)
        bOk = bOk && !bad.contains(c) && c.unicode() >= 32;
    if (bOk && link.contains(QStringLiteral("://"))) {
        // Only a web address: the interview hands a link to the desktop, and
        // any other scheme (file:, a program's own) would open whatever it names.
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        bOk = url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    } else if (bOk) {
        // A file beside the questionnaire: no root, no drive, no way up.
        const QStringList parts = link.split(u'/');
        bOk = !link.startsWith(u'/') && !link.contains(u':') && !link.startsWith(u'~');
        for (const QString& part : parts)
            bOk = bOk && !part.isEmpty() && part != u".." && part != u".";
    }
    if (!bOk)
        strError = Msg(VEK_MSG_BAD_LINK);
    return bOk;
}
