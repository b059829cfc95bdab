// ReadBlockFileKind and the phrases that name each kind of block file.
#include "common/BlockFileKind.h"

#include "common/Block.h"
#include "common/BlockDocBase.h"
#include "common/IntDoc.h"
#include "platform/File.h"

// Maps a data file's kind word to its kind: 0 gives Unknown, both warehouse words give Warehouse,
// and any other word not listed falls to InterviewData.
BlockFileKind DataFileKind(DWORD dwKind)
{
    switch (dwKind) {
    case 0:
        return BlockFileKind::Unknown;
    case DATAKIND_AUTOMATED:
        return BlockFileKind::AutomatedData;
    case DATAKIND_PAPER:
        return BlockFileKind::PaperData;
    case DATAKIND_WAREHOUSE:
    case DATAKIND_LOCAL_WAREHOUSE:
        return BlockFileKind::Warehouse;
    case DATAKIND_SHIPMENT:
        return BlockFileKind::Shipment;
    case DATAKIND_RECONCILIATION:
        return BlockFileKind::Reconciliation;
    default:
        return BlockFileKind::InterviewData;
    }
}

BlockFileKind ReadBlockFileKind(platform::File& file)
{
    // The header is always read from offset 0, so a failed seek gives Unknown rather than a read
    // from wherever the file was left.
    if (!file.Seek(0))
        return BlockFileKind::Unknown;
    // The kind word is a plain field: no key may be in force while it is read.
    CBlockKeyScope keys(nullptr);
    CBlock block(GROW_HEADER);
    // A file whose first block is not a file header block, or cannot be read, is Unknown.
    if (!block.ReadBlock(&file, BT_FILE_HEADER))
        return BlockFileKind::Unknown;
    block.SetStoring(false);
    DWORD dwType = 0;
    if (!block.GetDword(dwType))
        return BlockFileKind::Unknown;
    switch (dwType) {
    case DOCTYPE_CONTROL_FILE:
        return BlockFileKind::ControlFile;
    case DOCTYPE_ENCRYPTED_DATA:
        return BlockFileKind::EncryptedCopy;
    // Only this type id is followed by a kind word; a header that ends after the type id gives
    // Unknown.
    case DOCTYPE_INTERVIEW_DATA: {
        DWORD dwKind = 0;
        if (!block.GetDword(dwKind))
            return BlockFileKind::Unknown;
        const BlockFileKind kind = DataFileKind(dwKind);
        // A kind word of 0 still comes from a data file header here, so it is reported as a plain
        // InterviewData; for example DATAKIND_PAPER gives PaperData, while 0 gives InterviewData.
        return kind == BlockFileKind::Unknown ? BlockFileKind::InterviewData : kind;
    }
    default:
        return BlockFileKind::Unknown;
    }
}

QString BlockFileKindPhrase(BlockFileKind kind)
{
    switch (kind) {
    case BlockFileKind::Unknown:
        break;
    case BlockFileKind::ControlFile:
        return QStringLiteral("a control file");
    case BlockFileKind::EncryptedCopy:
        return QStringLiteral("an encrypted data copy");
    case BlockFileKind::InterviewData:
        return QStringLiteral("an interview data file");
    case BlockFileKind::AutomatedData:
        return QStringLiteral("an automated interview data file");
    case BlockFileKind::PaperData:
        return QStringLiteral("a paper interview data file");
    case BlockFileKind::Warehouse:
        return QStringLiteral("a data warehouse");
    case BlockFileKind::Shipment:
        return QStringLiteral("a shipment file");
    case BlockFileKind::Reconciliation:
        return QStringLiteral("a version reconciliation file");
    }
    // Reached for Unknown, which breaks out of the switch, and for any value outside the
    // enumerators, so both get the empty phrase.
    return QString();
}
