// CListButton: the three stored forms of a choice.
#include "interview/engine/ListButton.h"

#include "common/Block.h"

namespace {

// True when the field at the position is a key-letter field (either character
// tag), whatever its bytes hold; the position is left where it was.
bool AtCharField(CBlock& block)
{
    const DWORD dwPos = block.GetPosition();
    bool bChar = block.GetValueLead(VT_CHAR_UTF8) != 0xFFFF;
    block.SetPosition(dwPos);
    if (!bChar) {
        bChar = block.GetValueLead(VT_CHAR) != 0xFFFF;
        block.SetPosition(dwPos);
    }
    return bChar;
}

} // namespace

bool CListButton::MoveData(CBlock* pBlock, Form form)
{
    CBlock& block = *pBlock;
    if (!block.MoveInt(m_nValue) || !block.MoveString(m_strLabel))
        return false;
    if (form == Form::Point)
        return true;
    if (block.IsStoring() || form == Form::Full)
        return block.MoveString(m_strText2) && block.MoveInt(m_nPicture) && block.MoveChar(m_chKey);

    // The list form's later fields may be absent; each missing one takes its default.
    if (!block.Get(m_strText2))
        m_strText2.clear();
    if (!block.GetInt(m_nPicture))
        m_nPicture = -1;
    if (!block.GetChar(m_chKey)) {
        m_chKey = QChar(u' ');
        // A key-letter field whose bytes make no character is passed over. Anything
        // else in its place (the next choice's code, the answer slots) belongs to
        // the fields that follow and stays.
        if (AtCharField(block) && !block.SkipOverValue())
            return false;
    }
    return true;
}
