// CExportDatabase and CExportFlatDatabase: the relational and the flat database exports, as SQLite files.
#pragma once

#include "platform/DaoWriter.h"
#include "warehouse/ExportData.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CVekIntData;
class CVekValue;
class CVekVar;

// Message numbers of the database exports.
inline constexpr int IDS_DB_ENGINE = 18971;
inline constexpr int IDS_DB_ERROR = 18972;
inline constexpr int IDS_DB_TOO_MANY = 234;

// The most columns a flat database gets.
inline constexpr UINT FLAT_MAX_COLUMNS = 150;

// What the two databases share: the file, the messages and the texts of a value.
class CExportDatabaseBase : public CExportData
{
public:
    CExportDatabaseBase(const CExportItems& items, int nCharSet);

    bool Initialize() override { return true; }
    bool OpenFile(const QString& strPath) override;
    bool CloseFile() override;

    // Date and time values are ISO-8601 text in local time.
    static QString DateText(LONG lDay);
    static QString TimeText(LONG lTime);
    // The same texts as ASCII into out, with their length; 0 where the QString
    // forms are empty.
    static std::size_t DateAscii(LONG lDay, char (&out)[16]);
    static std::size_t TimeAscii(LONG lTime, char (&out)[16]);
    static std::size_t DateTimeAscii(DWORD dwSecondsSince1970, char (&out)[32]);
    static QString DateTimeText(DWORD dwSecondsSince1970);
    // A value's display text: file paths as stored, other texts as plain text.
    QString DisplayText(const CVekVar& var, const CVekValue& value) const;
    // Whether that text is the value's stored text as it is.
    static bool DisplayIsStored(const CVekVar& var, const CVekValue& value);
    // Whether a text has no markup (no brace, no backslash), and so is its own plain text.
    static bool IsMarkupFree(const QString& str);

protected:
    virtual bool CreateTables() = 0;
    bool Fail();

    int m_nCharSet;
    platform::dao::Writer m_db;
};

// Type 4: the tables Question, Variable and Interview, and by options 3-5 Value,
// Comments and Hits with their relations (foreign keys "AIntValue" ... "GVarHits").
class CExportDatabase : public CExportDatabaseBase
{
public:
    CExportDatabase(const CExportItems& items, int nCharSet);

    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;

    static QString ResponseTypeText(UINT nResponse);
    static QString ValueTypeText(int iType);
    static QString ModeText(WORD wMode);
    static QString StatusText(UINT nStatus);
    static QString ValueSetText(const CVekValue& value);
    static std::string_view ValueSetName(const CVekValue& value);
    // Interviewer notes over 255 characters keep 252 and end in "...".
    static QString CommentText(const QString& strNotes);

    // The Value row's numeric code (none where no number stands for the value) and text of a value.
    std::optional<double> NumericCode(const CVekValue& value) const;
    QString TextDisplay(const CVekVar& var, const CVekValue& value) const;

private:
    bool CreateTables() override;
    const QString& LanguageText(DWORD dwLCID);

    bool m_bValues;
    bool m_bComments;
    bool m_bHits;
    bool m_bEmptyRows;
    int m_stmtQuestion = -1;
    int m_stmtVariable = -1;
    platform::dao::Writer::Rows* m_pInterviews = nullptr;
    platform::dao::Writer::Rows* m_pValues = nullptr;
    platform::dao::Writer::Rows* m_pComments = nullptr;
    platform::dao::Writer::Rows* m_pHits = nullptr;
    std::vector<UINT> m_exported; // variable indexes; a variable's ID is its place here plus one
    std::int64_t m_nInterviewID = 0;
    // The language text of the last interview's locale: interviews of one version share it.
    DWORD m_dwLanguageLCID = 0;
    QString m_strLanguage;
};

// Type 5: one table "Variables", a row per interview and a column per variable
// (the first 150), with an index named "PrimaryKey" over the identifier columns.
class CExportFlatDatabase : public CExportDatabaseBase
{
public:
    CExportFlatDatabase(const CExportItems& items, int nCharSet);

    bool WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteValues(CVekVersDict* pDict, const CExclusionList* pList) override;

    // A column's value, added to the row.
    void PutColumn(const CVekVar& var, platform::dao::Writer::Rows& row) const;

    // Each interview's row is made from its record on the thread that read it,
    // its values packed as the table's rows take them.
    std::unique_ptr<CCaseMaker> NewCaseMaker(CVekVersDict* pDict, const CExclusionList* pList) override;
    bool WriteCases(const CCaseRun& run) override;

private:
    class CCaseMakerOf;
    // What a column's value needs of its variable, taken while the dictionary is at hand.
    struct Column
    {
        UINT nIndex = 0;
        bool bText = false;
        bool bFilePath = false;
        bool bDate = false;
        bool bTime = false;
        int iSecond = -1; // a month and year: its second part's index in the dictionary
    };

    bool CreateTables() override { return true; }
    bool IsTextColumn(const CVekVar& var) const;
    Column ColumnOf(const CVekVar& var) const;
    // The value of a column (null: none) given to out, a row or a run's packed
    // bytes; pSecond: the value of a month and year's second part.
    template <typename Out>
    void PutValue(const Column& column, const CVekValue* pValue, const CVekValue* pSecond, Out& out) const;

    std::vector<UINT> m_columns; // variable indexes, at most FLAT_MAX_COLUMNS
    std::vector<Column> m_made; // the same columns, for the makers
    platform::dao::Writer::Rows* m_pRows = nullptr;
};
