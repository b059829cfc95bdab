// COpaqueItems: records carried byte for byte until their own classes exist.
#pragma once

#include "common/BlockItems.h"
#include "platform/Types.h"

#include <QByteArray>

class CBlock;

// A record read and written without being understood: the lead word and every
// byte after it are kept, so a record this build cannot interpret yet (an
// element, a settings record, a response card) goes back to the file unchanged.
// Any format version is accepted, since nothing in it is interpreted.
class COpaqueItems : public CBlockItems
{
public:
    COpaqueItems();

    // Reads the lead word and keeps the rest of the block. A block too short to
    // hold a lead word fails (with the processing message when bReportError).
    bool ParseData(CBlock* pBlock, bool bReportError) override;
    // Writes the lead word (at block position 0) and the kept bytes.
    bool PackData(CBlock* pBlock) override;

    // A new record of the given kind and format version holding `body`.
    void SetRecord(WORD wKind, WORD wVersion, const QByteArray& body);
    WORD GetRecordVersion() const { return m_wRecordVersion; }
    const QByteArray& GetBody() const { return m_body; }
    // True once a record was read or set: the counterpart of a real record's
    // non-zero mode, which says "stored, not just defaults".
    bool IsLoaded() const { return m_bLoaded; }

private:
    WORD m_wRecordVersion = 0;
    QByteArray m_body;
    bool m_bLoaded = false;
};
