// The value-label collector (CLabelHandler, CLabelList) and its two writers: CLabelHandlerForCSV and the SAS
// XML writer CLabelHandlerForXML.
#pragma once

#include "common/ExportFile.h"
#include "platform/Types.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CVekVar;
class CVekVersDict;

// A name as QString::compare(..., Qt::CaseInsensitive) sees it: one simply case-folded code point per
// UTF-16 unit (a low surrogate after a high one stands for the pair's code point). Two names compare
// equal exactly when their keys are equal, so a hash of names can answer what that compare answers.
std::u32string CaseInsensitiveKey(const QString& str);

// XML text: the five markup characters and the two comparison signs as entities.
class CPrepareXML
{
public:
    static QString EscapeSpecialChars(const QString& strText);
};

// The labels of one variable, in the order a statistics package should list them.
class CLabelList
{
public:
    CLabelList(UINT nVarIndex, bool bCharacter)
        : m_nVarIndex(nVarIndex)
        , m_bCharacter(bCharacter)
    {
    }

    void AddValueLabel(UINT nValue, const QString& strLabel);
    // One line per label: format,value,label (the label quoted as a comma-separated field), then an empty
    // line.
    bool PutList(const QString& strFmtName, CExportFile& file) const;
    // Same kind, and the same values and labels in the same order.
    bool Matches(const CLabelList& other) const;
    // Equal for lists that match.
    std::size_t ContentHash() const;
    // Five lines per label: <top><name>format</name><value>v</value><label>l</label></top>.
    bool PutListAsTags(const QString& strFmtName, CExportFile& file, const QString& strTop,
        const QString& strName, const QString& strValue, const QString& strLabel) const;

    UINT GetVarIndex() const { return m_nVarIndex; }
    bool IsCharacter() const { return m_bCharacter; }
    UINT GetCount() const { return static_cast<UINT>(m_Values.size()); }

private:
    UINT m_nVarIndex;
    bool m_bCharacter;
    std::vector<UINT> m_Values; // written signed
    std::vector<QString> m_Labels;
};

// Collects the code labels of variables, shares one format name among variables
// with identical lists, and names the formats by SAS's rules when asked to.
class CLabelHandler
{
public:
    static constexpr UINT MAX_LABELS = 1001;

    CLabelHandler(UINT nCharSet, bool bUseSasNames);
    virtual ~CLabelHandler();
    CLabelHandler(const CLabelHandler&) = delete;
    CLabelHandler& operator=(const CLabelHandler&) = delete;

    virtual bool Open(const QString& strPath) = 0;
    virtual bool Close() = 0;
    virtual bool WriteHeader() = 0;
    virtual bool WriteLabels() = 0;

    void SetSkipLabel(const QString& strLabel) { m_strSkipLabel = strLabel; }
    // nSkipType 0 the skip code, 1 the alternate skip code, 2 both.
    void AddCodeValues(const CVekVar* pVar, bool bAddSkipCodes, int nSkipType);
    // The format name of variable nIndex; empty when it has no labels.
    QString GetLabelName(UINT nIndex) const;
    QString ConvertNameForSAS(const CVekVar* pVar);
    static bool IsNameReservedNum(const QString& strName);
    static bool IsNameReservedTxt(const QString& strName);

    const QString& GetErrorMessage() const { return m_strError; }

protected:
    // The retained lists in the order they were first kept.
    const std::vector<CLabelList*>& Lists() const { return m_Lists; }
    // Creates the output beside strPath; it takes that name when committed.
    bool CreateOutput(const QString& strPath);
    // Keeps the file's error, drops the half-written file and returns false.
    bool Fail();
    // Writes the closing text (may be empty) and puts the file in place.
    bool CommitOutput(const QString& strTail);

    QString m_strError;
    std::unique_ptr<CExportFile> m_pFile;

private:
    bool IsFormatNameTaken(const QString& strName) const;
    // Whether a variable of pVar's dictionary other than pVar is called strName. The names are indexed
    // once per dictionary (again when its variable count changes): they must not change while a handler
    // collects from it.
    bool IsVariableName(const CVekVar* pVar, const QString& strName);
    // A name no retained list and no variable uses: "X%uX" or "$X%uX".
    QString GeneratedName(const CVekVar* pVar, bool bCharacter);
    // Every change of a format name goes through here so the index of the retained lists' names holds.
    void SetFmtName(UINT nIndex, QString strName);

    bool m_bUseSasNames;
    UINT m_nCharSet;
    UINT m_nGenerated = 0;
    QString m_strSkipLabel;
    std::vector<QString> m_FmtNames; // by variable index
    std::vector<UINT> m_KeptAt; // by variable index: how many retained lists carry it
    std::vector<CLabelList*> m_Lists; // retained, in order; owned through m_Buckets
    // By ContentHash: a new list is compared only with the retained lists that may match it.
    std::unordered_map<std::size_t, std::vector<std::unique_ptr<CLabelList>>> m_Buckets;
    // The retained lists' format names by CaseInsensitiveKey, with how many lists carry each.
    std::unordered_map<std::u32string, UINT> m_TakenNames;
    // The variable names of the dictionary last asked about, by CaseInsensitiveKey, to variable indexes.
    const CVekVersDict* m_pNamedDict = nullptr;
    UINT m_nNamedVars = 0;
    std::unordered_multimap<std::u32string, UINT> m_VarNames;
};

// The value-label (format) file of the SAS XML export: UTF-16LE with a byte-order mark.
class CLabelHandlerForXML : public CLabelHandler
{
public:
    CLabelHandlerForXML(UINT nCharSet, bool bUseSasNames)
        : CLabelHandler(nCharSet, bUseSasNames)
    {
    }

    // Created beside strPath and put in its place by Close.
    bool Open(const QString& strPath) override;
    // "</VEKFORMATS>" and the file put in place; false when a write or the rename fails.
    bool Close() override;
    bool WriteHeader() override;
    bool WriteLabels() override;
};

// The comma-separated value-label file the designer's comma-separated codebook
// writes beside its code table: UTF-16LE with a byte-order mark, CR LF lines.
class CLabelHandlerForCSV : public CLabelHandler
{
public:
    CLabelHandlerForCSV(UINT nCharSet, bool bUseSasNames)
        : CLabelHandler(nCharSet, bUseSasNames)
    {
    }

    // Created beside strPath and put in its place by Close.
    bool Open(const QString& strPath) override;
    bool Close() override;
    // "Name,Value,Label".
    bool WriteHeader() override;
    bool WriteLabels() override;
};
