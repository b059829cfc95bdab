// The status families of the interview list and the second word each family shows.
#include "warehouse/ui/IntStatus.h"

#include "warehouse/IntCommands.h"

namespace {

// The second word within a family: its key offset and its text. 6 means the
// interview is encrypted and shows no second word.
struct SecondWord
{
    int nOffset;
    const char* pszText;
};

// Picks the word after the family name, first match winning: encrypted (only when
// bEncryptedCounts), then resumed (only outside web mode), unverified, incomplete, else complete.
// For example, a deleted, incomplete word gives offset 2, so Family(60, …) yields key 62 and
// "Deleted (Incomplete)".
SecondWord SecondOf(UINT s, bool bWeb, bool bEncryptedCounts)
{
    if (bEncryptedCounts && (s & INTST_ENCRYPTED) != 0)
        return { 6, nullptr };
    if ((s & INTST_RESUMED) != 0 && !bWeb)
        return { 4, "Resumed Later" };
    if ((s & INTST_UNVERIFIED) != 0)
        return { 3, "Unverified" };
    if ((s & INTST_INCOMPLETE) != 0)
        return { 2, "Incomplete" };
    return { 1, "Complete" };
}

CIntStatus Family(int nBase, int nPicture, const char* pszFamily, const SecondWord& second)
{
    CIntStatus st;
    st.nKey = nBase + second.nOffset;
    // An encrypted member of any family takes picture 9, the same picture as the plain encrypted
    // rows below, and keeps the bare family name as its text.
    st.nPicture = second.nOffset == 6 ? 9 : nPicture;
    st.strText = QString::fromLatin1(pszFamily);
    if (second.pszText)
        st.strText += QStringLiteral(" (%1)").arg(QString::fromLatin1(second.pszText));
    return st;
}

CIntStatus Make(int nKey, int nPicture, const QString& strText)
{
    CIntStatus st;
    st.nKey = nKey;
    st.nPicture = nPicture;
    st.strText = strText;
    return st;
}

} // namespace

// Families are tested in precedence order and the first bit found decides, so a word that is both
// deleted and shipped reads as Deleted. The families' bases (60, 70, 80, 40, 30, 90) keep each
// family's keys together when the list sorts by status.
CIntStatus CIntStatus::Classify(UINT s, bool bWeb)
{
    if ((s & INTST_DELETED) != 0)
        return Family(60, 6, "Deleted", SecondOf(s, bWeb, true));
    // A duplicate shows its completion even when encrypted, and a web interview
    // resumed later reads as resumed here.
    if ((s & INTST_DUPLICATE) != 0 && (s & INTST_ENCRYPTED) == 0)
        return Family(70, 7, "Duplicate", SecondOf(s, false, false));
    if ((s & INTST_CHANGED) != 0)
        return Family(80, 8, "Changed", SecondOf(s, bWeb, true));
    if ((s & INTST_TRANSFERRED) != 0)
        return Family(40, 5, "Transferred", SecondOf(s, bWeb, true));
    if ((s & INTST_SHIPPED) != 0)
        return Family(30, 4, "Shipped", SecondOf(s, bWeb, true));
    // SecondOf with bEncryptedCounts false never returns offset 6 or a null text, so these rows
    // get keys 91 to 94 and a real word.
    if ((s & INTST_ENCRYPTED) != 0) {
        const SecondWord w = SecondOf(s, bWeb, false);
        return Make(90 + w.nOffset, 9, QString::fromLatin1(w.pszText));
    }
    // A web interview resumed later with neither the incomplete nor the complete bit set falls
    // through to the checks below.
    if ((s & INTST_RESUMED) != 0) {
        if (!bWeb)
            return Make(54, 6, QStringLiteral("Resumed Later"));
        if ((s & INTST_INCOMPLETE) != 0)
            return Make(96, 2, QStringLiteral("Resumed Later (Incomplete)"));
        if ((s & INTST_COMPLETE) != 0)
            return Make(97, 3, QStringLiteral("Resumed Later (Complete)"));
    }
    if ((s & (INTST_VERIFIED | INTST_COMPLETE)) != 0)
        return Make(11, 3, QStringLiteral("Complete"));
    if ((s & (INTST_PARTIAL | INTST_INCOMPLETE)) != 0)
        return Make(12, 2, QStringLiteral("Incomplete"));
    if ((s & INTST_UNVERIFIED) != 0)
        return Make(13, 1, QStringLiteral("Unverified"));
    // Key 24 equals the default nKey, so a default-built CIntStatus also reads as Empty.
    return Make(24, 0, QStringLiteral("Empty"));
}

UINT CIntStatus::ForMode(UINT nStatus, WORD wMode)
{
    return ListedStatus(nStatus, wMode);
}

QString CIntStatus::WidestText()
{
    return QStringLiteral("Transferred (Resumed Later)");
}
