// CSasDict: the dictionary's and the variables' parts of a SAS transport file (NAMESTRs and observations).
#pragma once

#include "common/ExportItems.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CExclusionList;
class CSasFile;
class CVekIntData;
class CVekValue;
class CVekVar;
class CVekVersDict;
struct SasNameStr;

// Message numbers of the SAS transport export.
inline constexpr int IDS_SAS_NAME_TOO_LONG = 208;
inline constexpr int IDS_SAS_CANNOT_CREATE = 216;
inline constexpr int IDS_SAS_INDEX_FILTER = 245;

// The transport file's view of one version dictionary. Texts are written in the
// export's code page (nCodePage; 0, a version of Unicode texts, writes UTF-8).
class CSasDict
{
public:
    CSasDict(CVekVersDict& dict, const CExportItems& items, int nCodePage);

    // The variables to export (a flag word, not left out by the subset; no
    // subset means all). A name longer than 8 bytes, or more than 9,999
    // variables, gives -1 with the reason in ErrorText.
    int SasVars(const CExclusionList* pList, int nMaxName = 8);
    // One NAMESTR per exported variable (numbers from 1, positions the running
    // sum of lengths), blanks to the next record, the observation header.
    bool SasHeader(CSasFile& file, const CExclusionList* pList);
    // One observation of the interview bound to the dictionary.
    bool SasValues(CSasFile& file, const CExclusionList* pList);
    // The length of an observation of the subset, its fields found for
    // PutObservation (on the writer's thread, before the first).
    qsizetype ObservationSize(const CExclusionList* pList);
    // Writes the observation of the interview whose values are pValues at pObs,
    // from the values alone: several threads may at once.
    void PutObservation(char* pObs, CVekIntData* pValues) const;

    // The variable's descriptor (number and position set by the caller).
    SasNameStr VarSasHeader(const CVekVar& var) const;
    // The variable's field of the observation: 8 bytes for a number, the
    // descriptor's length for a text.
    QByteArray VarSasValue(const CVekVar& var) const;
    // The same appended to an observation.
    void AppendVarSasValue(QByteArray& obs, const CVekVar& var) const;
    // The length of a text variable's field: its export length times the code
    // page's widest character, from 8 to 200.
    short TextLength(const CVekVar& var) const;
    static short TextLength(UINT nExportLength, int nCharSize);

    int CodePage() const { return m_nCodePage; }
    int CharSize() const { return m_nCharSize; }
    const QString& ErrorText() const { return m_strError; }

    // The text in the export's code page, cut to at most nBytes without
    // splitting a character.
    QByteArray Encode(const QString& strText, int nBytes) const;
    // Plain text with the comparison signs spelled out, as labels and values are written.
    QString AsciiText(const QString& strText) const;

private:
    bool Exported(const CVekVar* pVar, const CExclusionList* pList) const;
    // The 8 bytes of a number or missing code as the file holds them.
    std::array<std::uint8_t, 8> NumericValue(const CVekVar& var) const;
    void PutNumber(std::uint8_t* out, const CVekValue* pValue, bool bDate, bool bTime) const;
    // What writing a variable's field needs to know of the variable.
    struct Field
    {
        bool bText;
        bool bDate;
        bool bTime;
        bool bFilePath;
        int nLength; // 8 for a number
    };
    // Writes the variable's field at p from its value pValue.
    void PutField(char* p, const CVekValue* pValue, const Field& field) const;

    CVekVersDict& m_dict;
    const CExportItems& m_items;
    int m_nCodePage;
    int m_nCharSize;
    UINT m_nCharSet;
    QString m_strError;
    // The observation being put together, its storage kept from one to the next.
    QByteArray m_obs;
    // The exported variables' fields in the observation, found by the first
    // SasValues for its subset.
    struct Column
    {
        UINT nIndex; // in the dictionary
        qsizetype nAt;
        Field field;
    };
    std::vector<Column> m_columns;
    qsizetype m_nObsSize = 0;
    const CExclusionList* m_pColumnsList = nullptr;
    bool m_bColumns = false;
};
