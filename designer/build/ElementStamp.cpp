// StampElementVariable and StampQuestionVariable: the element identity of built variables.
#include "designer/build/ElementStamp.h"

#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/build/BuildRows.h"
#include "designer/model/DataItems.h"
#include "designer/model/VekDoc.h"

bool StampElementVariable(CVekDoc& doc, UINT nRow, CVekVar& var, UINT nItem)
{
    // Both halves start at zero, and only a successful ReadRowId lets them reach the variable.
    DWORD dwLow = 0;
    DWORD dwHigh = 0;
    if (!doc.ReadRowId(nRow, dwLow, dwHigh))
        return false;
    var.SetElem(dwLow, dwHigh, nItem);
    return true;
}

bool StampQuestionVariable(CVekDoc& doc, UINT nRow, const CDataItems& data, QChar chCategory, CVekVar& var,
    UINT nItem, UINT nCharSet)
{
    // The identity is stamped first. When the row's header does not read, the question text is not
    // touched either.
    if (!StampElementVariable(doc, nRow, var, nItem))
        return false;
    // The current language's text is used when its index falls inside the array. An index of -1 or
    // one past the end falls back to the first text, and a record with no texts leaves the
    // question text empty.
    const int nLang = data.m_arrLCIDs.GetCurrentIndex();
    QString strText;
    if (nLang >= 0 && static_cast<size_t>(nLang) < data.m_arrTexts.size())
        strText = data.m_arrTexts[static_cast<size_t>(nLang)];
    else if (!data.m_arrTexts.empty())
        strText = data.m_arrTexts.front();
    // The category code replaces "&C" before the text is made plain, then speech markup is
    // stripped and the result trimmed. The warehouse therefore compares the same plain wording
    // whatever markup an element's text carries.
    var.m_strText21
        = StripSpeechMarkup(PlainText(CBuildRows::ReplaceCat(strText, chCategory), nCharSet)).trimmed();
    return true;
}
