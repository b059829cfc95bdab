// What a block file of this system is, told from its header block: control file, encrypted copy or data file.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace platform {
class File;
}

enum class BlockFileKind {
    Unknown, // no header of the kinds below (a specification's, another block file's, or none)
    ControlFile,
    EncryptedCopy,
    InterviewData, // a data file whose kind word names none of the kinds below
    AutomatedData,
    PaperData,
    Warehouse,
    Shipment,
    Reconciliation,
};

// The header at offset 0: the document type id, and for a data file the kind word
// that follows it (a specification shares the data file's type id, but its header
// goes on with an unsigned version field, never a kind word). The position is left
// where the read ended.
BlockFileKind ReadBlockFileKind(platform::File& file);

// The kind of a data file's kind word (Unknown for none).
BlockFileKind DataFileKind(DWORD dwKind);

// The kind as a phrase for a message ("a data warehouse"); empty for Unknown.
QString BlockFileKindPhrase(BlockFileKind kind);
