// CIntEdit, one interview's value editing session (the editable details sheet), and CValEdit, the value
// dialog's logic over one variable: typing a code or a display text, special values, the checks on OK.
#pragma once

#include "common/AuditTrail.h"
#include "common/VekValueSnapshot.h"
#include "platform/Types.h"
#include "warehouse/IntDetails.h"

#include <QString>

#include <memory>
#include <vector>

class CIntCommands;
class CVekIntData;
class CVekVar;
class CVekVersDict;
class CWhDoc;

// Messages of the value dialog.
inline constexpr char MSG_RANK_USED[]
    = "This value already exists in the Rank List.  Do you wish to use anyway?"; // 198
inline constexpr char MSG_BAD_CODE[] = "The Numeric Code is not valid for this variable."; // 210
inline constexpr char MSG_BAD_DISPLAY[] = "The Display Value is not valid for this variable."; // 211
inline constexpr char MSG_OUT_OF_RANGE[]
    = "This value is out of range for this variable.  Do you wish to use anyway?"; // 235
inline constexpr char MSG_REASON_REQUIRED[] = "Reason required for data corrections log."; // 274
inline constexpr char MSG_PATTERN[] = "This value does not match the pattern defined for this "
                                      "variable:\t%1\n\nDo you wish to use anyway?"; // 367

class CIntEdit
{
public:
    CIntEdit(CWhDoc* pDoc, UINT nEntry, CIntCommands& commands);
    // Changes not committed are dropped: the record is read again from the file.
    ~CIntEdit();
    CIntEdit(const CIntEdit&) = delete;
    CIntEdit& operator=(const CIntEdit&) = delete;

    // Makes the version readable, passes ReadyToModify and binds the values. False:
    // nothing may be edited.
    bool Begin();
    CWhDoc* GetDocument() const { return m_pDoc; }
    UINT GetEntry() const { return m_nEntry; }
    CVekVersDict* GetDict() const { return m_pDict; }
    CVekVar* GetVar(UINT nIndex) const;
    std::vector<CIntDetails::Value> Rows() const;

    // A value dialog accepted a change: the log records it made.
    void AddRecord(std::unique_ptr<CAuditRecord> pRecord);
    bool HasChanges() const { return !m_records.empty(); }
    const std::vector<std::unique_ptr<CAuditRecord>>& Records() const { return m_records; }
    const QString& GetUser() const;
    DWORD Now() const;

    // Writes the values, then the log records; only when the values and a record are
    // in the file does the interview's entry point at the new values. When no record
    // can be stored nothing is changed (the record is read again) and the refusal is
    // shown; a later record that cannot be stored leaves the change made. False
    // unless every record was stored.
    bool Commit();
    // Drops every change.
    void Discard();

private:
    void Unbind();

    CWhDoc* m_pDoc;
    UINT m_nEntry;
    CIntCommands& m_commands;
    CVekVersDict* m_pDict = nullptr;
    CVekIntData* m_pData = nullptr;
    CVekIntData* m_pPrevBound = nullptr;
    bool m_bBound = false;
    std::vector<std::unique_ptr<CAuditRecord>> m_records;
};

class CValEdit
{
public:
    enum class Kind { Normal, Calculated, DontKnow, Refused, NotApplicable, Skipped, NoValue };

    CValEdit(CIntEdit& edit, UINT nVar);
    CVekVar* GetVar() const { return m_pVar; }

    bool IsKindEnabled(Kind kind) const;
    // The kind the value has now (a disabled special falls back to No value).
    Kind CurrentKind() const;

    // Typing: the field's text is checked and, when acceptable, stored in place of
    // what the field held before; an empty field stores nothing and leaves the
    // value as the dialog found it. The status (VALSTATUS_). A code is read in the
    // form Code shows it: a number as the respondent gave it, in the units of the
    // range. A date, a time or a span is typed as its display text only; a code
    // typed for one is refused.
    int TypeCode(const QString& strCode);
    // Whether a code may be typed for the variable (not a date, a time or a span).
    bool IsCodeTyped() const;
    int TypeDisplay(const QString& strDisplay);
    void ChooseKind(Kind kind);

    // The code field: a number as the respondent gave it (72.50, not the 7250 it
    // is kept as), a code as itself, a date, a time or a span as its stored code.
    QString Code() const;
    QString Display() const;
    // The variable's allowed range, not the value's own: numbers, dates and times
    // as text; empty where there is no limit (and for a text variable).
    QString RangeMin() const;
    QString RangeMax() const;
    bool IsAltered() const;

    // The checks of OK, asking and telling through the prompt service. True: the
    // value is accepted (and, when it changed, logged in the session).
    bool Ok(const QString& strReason);
    // Puts the value back as it was when the dialog opened.
    void Cancel();

private:
    enum class Last { None, Code, Display, Kind };
    int Retype(const QString& strText);
    // Stores special nType (1 don't know, 2 refused, 3 not applicable); pszName is its text when its
    // code has no label.
    void SetSpecial(int nType, const char* pszName);
    bool Changed() const;

    CIntEdit& m_edit;
    CVekVar* m_pVar = nullptr;
    std::unique_ptr<CVekValueSnapshot> m_pSnapshot;
    QString m_strOldDisplay;
    CVekVar* m_pLinked = nullptr;
    QString m_strOldLinked;
    Last m_last = Last::None;
    QString m_strTyped;
};

// Whether strText fits the pattern: "#" a digit, "?" a letter, anything else itself, same length.
bool MatchesPattern(const QString& strPattern, const QString& strText);
