// CUserOptions: writing and reading the user options file and the two option resets.
#include "designer/settings/UserOptions.h"

#include "common/Block.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TextureItems.h"
#include "designer/model/VekDoc.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The study passwords stay with their specification: a copy of the options
// without them is what goes into the file.
void DropPasswords(COptsItems& opts)
{
    opts.m_readPassword.clear();
    opts.m_updatePassword.clear();
    opts.m_dwEncryption = 0;
}

void KeepPasswords(COptsItems& to, const COptsItems& from)
{
    to.m_readPassword = from.m_readPassword;
    to.m_updatePassword = from.m_updatePassword;
    to.m_dwEncryption = from.m_dwEncryption;
}

bool WriteRecordBlock(platform::File& file, UINT nKind, WORD wVersion, CBlockItems& items)
{
    // Writes the lead word first, then the record's fields. Thanks to the short-circuit, the block
    // is written only when packing succeeded.
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    // The kind takes the low bits and the version the high 16: an options record at version 5
    // leads with 0x50001.
    block.PutUint(nKind | (static_cast<UINT>(wVersion) << 16));
    return items.PackData(&block) && block.WriteBlock(&file, BT_AUX_BLOCK);
}

// One block: its leading UINT must carry the kind; the version (0 read as 1)
// must be one this build reads.
bool ReadRecordBlock(platform::File& file, UINT nKind, CBlockItems& items, WORD& wVersion)
{
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(&file, BT_AUX_BLOCK))
        return false;
    block.SetStoring(false);
    block.SetPosition(0);
    UINT nLead = 0;
    // Only the lead word's low byte is compared with the kind: 0x60008 passes for kind 8.
    if (!block.GetUint(nLead) || (nLead & 0xFF) != nKind)
        return false;
    wVersion = static_cast<WORD>(nLead >> 16);
    if (wVersion == 0)
        wVersion = 1;
    // A version newer than this build's record is refused. The stored version is set before
    // ParseData is called.
    if (wVersion > items.GetVersion())
        return false;
    items.SetStoredVersion(wVersion);
    return items.ParseData(&block, false);
}

} // namespace

QString CUserOptions::Text(UINT nMessage)
{
    switch (nMessage) {
    case IDS_CORRUPT:
        return QStringLiteral("UserOpts.OPV file has been corrupted and cannot be read.");
    case IDS_SAVED:
        return QStringLiteral("User options have been updated.");
    case IDS_SYSTEM:
        return QStringLiteral("Options have been restored to system defaults.");
    case IDS_RESTORED:
        return QStringLiteral("Options have been restored to user defaults.");
    case IDS_CANNOT_OPEN:
        return QStringLiteral("The UserOpts.OPV file cannot be opened.");
    case IDS_CANNOT_WRITE:
        return QStringLiteral("Cannot write to the UserOpts.OPV file.");
    default:
        return QString();
    }
}

QString CUserOptions::DefaultFolder()
{
    // When the platform gives no writable data location, the result is empty.
    const QString strBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (strBase.isEmpty())
        return QString();
    return QDir(strBase).filePath(QStringLiteral("Brenlow Research/Vek/5.0"));
}

bool CUserOptions::Pack(const COptsItems& opts, const CTextureItems* pTextures, QByteArray& out)
{
    // The copy is stripped, so the document's own record keeps its passwords.
    COptsItems copy(opts);
    DropPasswords(copy);
    CTextureItems defaults;
    defaults.InitData();
    // With no textures given, freshly initialised defaults are written, so every packed file has
    // both blocks.
    CTextureItems textures(pTextures ? *pTextures : defaults);
    platform::MemFile file;
    if (!WriteRecordBlock(file, KIND_OPTIONS, copy.GetVersion(), copy)
        || !WriteRecordBlock(file, KIND_TEXTURES, textures.GetVersion(), textures))
        return false;
    // out is assigned only on success and is left as it was on failure.
    out = file.Data();
    return true;
}

bool CUserOptions::Parse(
    const QByteArray& bytes, COptsItems& opts, CTextureItems& textures, bool& bHasTextures)
{
    // Cleared first, so every failure path reports false.
    bHasTextures = false;
    platform::MemFile file(bytes);
    WORD wOptsVersion = 0;
    if (!ReadRecordBlock(file, KIND_OPTIONS, opts, wOptsVersion))
        return false;
    // The textures block is read only for options version 5 or later. For older files the textures
    // keep the caller's values, and anything after the options block is ignored.
    if (wOptsVersion >= FIRST_TEXTURE_VERSION) {
        WORD wTexVersion = 0;
        if (!ReadRecordBlock(file, KIND_TEXTURES, textures, wTexVersion))
            return false;
        bHasTextures = true;
    }
    return true;
}

bool CUserOptions::Save(CVekDoc& doc, const QString& strPath)
{
    QByteArray bytes;
    QString strError;
    if (!Pack(doc.GetOptions(), doc.GetTextures(), bytes)
        || !platform::AtomicReplace(strPath, bytes, &strError)) {
        platform::prompt().Show(Text(IDS_CANNOT_WRITE), platform::Icon::Stop);
        return false;
    }
    platform::prompt().Show(Text(IDS_SAVED), platform::Icon::Information);
    return true;
}

bool CUserOptions::ResetFromFile(CVekDoc& doc, const QString& strPath)
{
    QFile file(strPath);
    // A file that cannot be opened shows 265 and leaves the document as it was.
    if (!file.open(QIODevice::ReadOnly)) {
        platform::prompt().Show(Text(IDS_CANNOT_OPEN), platform::Icon::Stop);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return ResetFromBytes(doc, bytes);
}

bool CUserOptions::ResetFromBytes(CVekDoc& doc, const QByteArray& bytes)
{
    COptsItems& current = doc.GetOptions();
    // The record is parsed into a fresh one that already has the document and its defaults. Fields
    // an older version lacks therefore keep those defaults, and a parse failure touches nothing in
    // the document.
    COptsItems read;
    read.SetDocument(&doc);
    read.InitData();
    CTextureItems textures;
    textures.InitData();
    bool bHasTextures = false;
    if (!Parse(bytes, read, textures, bHasTextures)) {
        platform::prompt().Show(Text(IDS_CORRUPT), platform::Icon::Warning);
        return false;
    }
    doc.PrepAuxEntry(AUX_OPTIONS);
    KeepPasswords(read, current);
    // Textures are applied only when the file had them and the read choice is non-zero. They go
    // into the read record's defaults first, then into the document's reloaded textures, which are
    // written back. Without document textures, only the read record carries them.
    if (bHasTextures && read.m_nTextureChoice != 0) {
        textures.ToDefaultOptions(&read);
        doc.ReadTextures();
        if (CTextureItems* pDocTextures = doc.GetTextures()) {
            pDocTextures->FromDefaultOptions(&read);
            doc.WriteTextures();
        }
    }
    // The current record is replaced whole and then processed for the document's current language.
    current = std::move(read);
    current.Process(doc.GetLCID());
    current.InitFonts();
    doc.WriteOptions(false);
    platform::prompt().Show(Text(IDS_RESTORED), platform::Icon::Information);
    return true;
}

bool CUserOptions::ResetToSystem(CVekDoc& doc)
{
    COptsItems& opts = doc.GetOptions();
    COptsItems defaults;
    defaults.SetDocument(&doc);
    // Starts from built-in defaults but keeps the specification's passwords and encryption flags.
    defaults.InitData();
    KeepPasswords(defaults, opts);
    // Each of the document's languages is processed. Then m_arrLCIDs is searched for the current
    // language.
    for (const DWORD dwLCID : doc.GetLanguages())
        defaults.Process(dwLCID);
    defaults.m_arrLCIDs.Find(doc.GetLCID());
    opts = std::move(defaults);
    opts.InitFonts();
    doc.PrepAuxEntry(AUX_OPTIONS);
    doc.WriteOptions(false);
    platform::prompt().Show(Text(IDS_SYSTEM), platform::Icon::Information);
    // Reports success every time; there is no failing path.
    return true;
}
