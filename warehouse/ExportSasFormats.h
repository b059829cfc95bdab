// CExportSasFormats: the SAS format library export, value labels as a transport data set plus a FORMAT index.
#pragma once

#include "common/ExportFile.h"
#include "common/ExportItems.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CSasDict;
class CSasFile;
class CVekVar;
class CVekVersDict;
struct WhExportResult;

// A format library of a version none of whose variables a format could be made of.
inline constexpr char MSG_SAS_FORMATS_NO_VARIABLES[]
    = "Cannot create export file:\n\nThe standard version has no question variable to make a format of.";

// One value-label format under construction: the codes it labels and the
// variables (and check-all groups) it is bound to.
struct CSasFormat
{
    // The code codeSlots in the order they are written.
    enum Slot : int { SLOT_GENDER = 0, SLOT_YESNO, SLOT_DK, SLOT_REF, SLOT_NA, SLOT_CHECK, SLOT_COUNT };
    struct Code
    {
        LONG lValue = 0;
        QString strLabel;
        bool operator==(const Code& other) const = default;
    };

    QString strName; // as chosen: the response-set name, its "Z n Z" name or the variable name
    QString strOrigin; // the response-set or variable name it came from, before any rewrite
    QString strRespSet;
    UINT nResp = 0; // response code of the variable that made it
    bool bText = false;
    UINT nVarIndex = 0;
    std::vector<UINT> vars; // variables bound to it
    std::vector<UINT> groups; // check-all groups bound to it
    std::vector<UINT> parts; // parts of those groups that joined it
    // Slots 0, 1 and 5 hold a pair; 2 to 4 one code each.
    std::array<std::vector<Code>, SLOT_COUNT> codeSlots;
    QString strFinal; // the FMTNAME written, "$" included for text

    bool Empty() const;
    bool SameCodes(const CSasFormat& other) const
    {
        return strRespSet == other.strRespSet && bText == other.bText && codeSlots == other.codeSlots;
    }
};

// Export type 2: a transport data set of FMTNAME, START and LABEL observations
// that SAS's format procedure reads as control data, and a text file (the format
// index) holding a FORMAT statement that binds each variable to its format. Both
// are put in place only when both are complete. Every variable of the version
// takes part (no subset).
class CExportSasFormats
{
public:
    // SAS's own format names, which a format of ours must not take.
    static constexpr std::size_t kReservedCount = 94;
    static const std::array<const char*, kReservedCount>& ReservedNames();

    CExportSasFormats(const CExportItems& items, int nCodePage);
    ~CExportSasFormats();

    // Why no library can be made of the dictionary (a variable name SAS refuses,
    // or no variable to take a format from); empty when one can. Asked before
    // anything is written or the index's file is asked for.
    QString CheckDictionary(CVekVersDict& dict);
    // Writes the data set to strPath and the index to strIndexPath.
    WhExportResult Export(CVekVersDict& dict, const QString& strPath, const QString& strIndexPath);
    // The index file offered for a data file: its path with ".SAS" for the extension.
    static QString DefaultIndexPath(const QString& strPath);

    // A name equal (letter case aside) to one of SAS's format names becomes "X" and its first 7 characters.
    static QString SasFmtEdit(const QString& strName);
    // The name a format is written with: a final digit becomes a letter (0 -> A
    // ... 9 -> J), or "X n X" when that names a variable; "-" becomes "_" and a
    // leading "_" "W". A name that any rewrite changed is rechecked, so that it
    // names no variable, and no two formats share a name.
    QString SasFmtRename(const QString& strName, const QString& strOrigin, bool bText);
    // True when a variable of the dictionary has the name (letter case aside).
    bool SasFmtMatch(const QString& strName) const;
    // The longest code label in bytes, at most 255 (at least 8).
    int SasFmtMax();

    // The formats SasFmtSelect built (tests).
    const std::vector<CSasFormat>& Formats() const { return m_Formats; }
    void SetTime(const QDateTime& dt) { m_time = dt; }
    // Builds the formats of the bound dictionary (the first half of SasFmtSelect).
    void BuildFormats(CVekVersDict& dict);

private:
    bool SasFmtHdr(CSasFile& file);
    // Writes the observations and the index; the observation count, -1 on failure.
    int SasFmtSelect(CSasFile& file, CExportFile& index);
    bool SasFmtVar(CSasFile& file, const QString& strFmtName, LONG lCode, const QString& strLabel);
    void AddCandidate(CSasFormat&& cand, bool bNew, bool bGroup);
    QString NameOfRespSet(const QString& strRespSet);
    bool HasObservations(const CSasFormat& fmt) const;

    const CExportItems& m_items;
    int m_nCodePage;
    CVekVersDict* m_pDict = nullptr;
    std::unique_ptr<CSasDict> m_pSas;
    int m_nLabel = 8;
    std::vector<CSasFormat> m_Formats;
    std::map<QString, QString> m_ZNames; // upper-cased first 8 characters -> first response-set name
    std::map<QString, QString> m_RespSetNames; // response-set name -> the name its formats take
    std::set<QString> m_VarNames; // upper-cased
    std::set<QString> m_Taken; // final names given, upper-cased
    int m_nZ = 0;
    int m_nX = 0;
    QDateTime m_time;
};
