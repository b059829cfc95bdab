// CDataItems, the record of a data element (a question), up to its response record.
#pragma once

#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// If-skipped flags: the codes a skipped question may take.
inline constexpr WORD SKIPPED_MINIMUM = 0x0100;
inline constexpr WORD SKIPPED_MAXIMUM = 0x0200;
inline constexpr WORD SKIPPED_DONT_KNOW = 0x0400;
inline constexpr WORD SKIPPED_REFUSED = 0x0800;
inline constexpr WORD SKIPPED_NOT_APPLICABLE = 0x1000;
inline constexpr WORD SKIPPED_MISSING = 0x2000;
inline constexpr WORD SKIPPED_BY_CONDITION = 0x8000; // more than one chosen

// Question:
//   int dictionary index, UINT reserved, string question suffix, int increment
//   string variable name, string variable label, int response type,
//   string card name, int card kind
//   string audio file, UINT audio version, int audio interruptible
//   int branch mode, UINT branch count, string marker
//   int probes printed, DWORD style word
//   3 x (int mode, long from, long to) calculations
//   WORD if-skipped flags, 6 x expression if-skipped conditions
//   languages; per language: question text, UINT text version, probe text
//   applicability, notes
//   the response record of the response type, the image (v > 6) and the
//   translated suffixes (v > 7)
//
// The response record has no length of its own, so everything from it on is
// kept as the bytes read and written back unchanged. Those bytes belong to the
// version they were read with, so the record is written at that version too
// (a new record at the current one).
class CDataItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 12;
    static constexpr int CALC_GROUPS = 3;
    static constexpr int SKIP_CONDITIONS = 6;

    struct Calc
    {
        int iMode = 0;
        LONG lFrom = 0;
        LONG lTo = 0;
        bool operator==(const Calc&) const = default;
    };

    CDataItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    // Writes at the version of the kept bytes. Refused (false, nothing
    // written) when Process added a language to a record holding kept bytes:
    // their per-language parts would no longer match the language list.
    bool PackData(CBlock* pBlock) override;
    // Selects the language; one not in the list gets an empty question text of
    // version 0 and an empty probe text.
    void Process(DWORD dwLCID) override;
    // "Language(s)", "Question text", "Question number", "Variable name",
    // "Variable label", "Audio", "Branching", "Response type", "Probes",
    // "Applicability", "Styles", "Calculations", "If skipped", "Notes".
    QString Changes(const CElementItems* pBefore) const override;
    // "Data collected for %s" with the variable label, every table placeholder
    // shown as "[category]"; the response type's name when the label is empty.
    QString GetTitle() const;

    // The kept bytes from the response record on, and the version they are of.
    const QByteArray& GetTail() const { return m_tail; }
    WORD GetTailVersion() const { return m_wTailVersion; }

    int m_iVarIndex = -1;
    UINT m_nReserved = 0;
    QString m_strSuffix;
    int m_iIncrement = 0;
    QString m_strVarName;
    QString m_strLabel;
    int m_iRespType = RT_YESNO;
    QString m_strCard;
    int m_iCardKind = 0;
    QString m_strAudio;
    UINT m_nAudioVersion = 0;
    int m_iAudioInterrupt = 0;
    int m_iBranchMode = BRANCH_NEXT;
    UINT m_nBranchCount = 1;
    QString m_strMarker;
    int m_iProbesPrinted = 1;
    DWORD m_dwStyle = 0;
    std::array<Calc, CALC_GROUPS> m_arrCalcs {};
    WORD m_wSkipped = SKIPPED_NOT_APPLICABLE;
    std::array<CExpr, SKIP_CONDITIONS> m_arrSkipExprs;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrTexts; // per language, rich text
    std::vector<UINT> m_arrTextVersions; // per language
    std::vector<QString> m_arrProbes; // per language, rich text
    CApplItems m_appl;
    CMemoItems m_memo;

private:
    QByteArray m_tail;
    WORD m_wTailVersion = CURRENT_VERSION;
};

// The name the element list shows for a response type with no label: "Yes/No
// Response", "Gender Response", "Card %s Response", "Nominal Pick-One
// Response", "Nominal Check-All-That-Apply Response"; empty for the others.
QString ResponseTypeName(int iRespType, const QString& strCard);

// The text with every table placeholder ("&" and L, T or A and two more
// characters: &LBL, &TXT, &ALT) replaced by strCategory; "&&" stays.
QString TablePlaceholders(const QString& strText, const QString& strCategory);
