// CUserOptions, the user options file (".OPV"): a specification's option defaults and background textures
// kept outside any specification, saved from one and loaded into another, and the reset to the built-in
// defaults.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <memory>

class COptsItems;
class CTextureItems;
class CVekDoc;

// Layout (no file header; two blocks of the block format, one after the other):
//
//   block  type    data
//   1      0xB109  UINT (tag 0xB204) 1 | options version << 16; the options
//                  record's fields in their stored order, without a lead word
//   2      0xB109  UINT 8 | textures version << 16; the textures record's
//                  fields, without a lead word. Present and read only when the
//                  options version is 5 or more.
//
// A version of 0 reads as 1. The file never holds the study password words:
// its options are written with both words empty and encryption flags 0, and a
// reset keeps the specification's own.
class CUserOptions
{
public:
    static constexpr UINT KIND_OPTIONS = 1;
    static constexpr UINT KIND_TEXTURES = 8;
    static constexpr WORD FIRST_TEXTURE_VERSION = 5;

    // Message ids and texts.
    static constexpr UINT IDS_CORRUPT = 261;
    static constexpr UINT IDS_SAVED = 262;
    static constexpr UINT IDS_SYSTEM = 263;
    static constexpr UINT IDS_RESTORED = 264;
    static constexpr UINT IDS_CANNOT_OPEN = 265;
    static constexpr UINT IDS_CANNOT_WRITE = 315;
    static QString Text(UINT nMessage);

    static QString DefaultFileName() { return QStringLiteral("UserOpts.OPV"); }
    static QString Filter() { return QStringLiteral("Options Files (*.OPV)"); }
    // The user's data folder + "Brenlow Research/Vek/5.0"; empty when there is none.
    static QString DefaultFolder();

    // The file's bytes for these options and textures (null: the defaults).
    static bool Pack(const COptsItems& opts, const CTextureItems* pTextures, QByteArray& out);
    // Reads the file's bytes into pOpts (set up by the caller: document,
    // defaults) and, when the file has them, into pTextures (bHasTextures).
    // False when the file is damaged; what was parsed is then not to be used.
    static bool Parse(const QByteArray& bytes, COptsItems& opts, CTextureItems& textures, bool& bHasTextures);

    // Options > Save to User Options on a chosen file: written whole through a
    // temporary file, so a failure leaves the old file. Shows 262 or 315.
    static bool Save(CVekDoc& doc, const QString& strPath);
    // Options > Reset from User Options on a chosen file. A file that does not
    // read changes nothing in the document. Shows 264, 265 or 261.
    static bool ResetFromFile(CVekDoc& doc, const QString& strPath);
    // The same on the file's bytes once they have been read (an in-memory file for
    // fuzzing). Shows 264 or 261.
    static bool ResetFromBytes(CVekDoc& doc, const QByteArray& bytes);
    // Options > Reset from System Options. Shows 263.
    static bool ResetToSystem(CVekDoc& doc);
};
