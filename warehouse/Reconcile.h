// Matching a questionnaire version's variables to the standard version's (CReconciler), and the warehouse's
// reconciliation operations (CWhReconciliation): Standardize, Convert, DeReconcile.
#pragma once

#include "platform/Types.h"
#include "warehouse/LocalWhDoc.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CVekVar;
class CVekVersDict;
class CWhDoc;

// Match states of a version variable (also its conversion kind).
inline constexpr int MATCH_CREATED = -2; // a standard variable made in this run, not yet written
inline constexpr int MATCH_UNSET = -1;
inline constexpr int MATCH_NONE = 0; // discarded
inline constexpr int MATCH_RECODE = 10; // a new standard variable was made for it
inline constexpr int MATCH_ASK_EQUIVALENT = 15; // codes differ: to be asked
inline constexpr int MATCH_MEANING = 20;
inline constexpr int MATCH_EQUIVALENT = 25;
inline constexpr int MATCH_NAME_CHANGE = 30;
inline constexpr int MATCH_IDENTICAL = 40;

// Results of CReconciler::Reconcile.
inline constexpr int RECON_FAILED = 0; // reported; nothing written
inline constexpr int RECON_CANCELLED = 2; // nothing written
inline constexpr int RECON_STD_CHANGED = 6;
inline constexpr int RECON_STD_UNCHANGED = 7;

// Messages.
inline constexpr char MSG_RECONCILING[]
    = "Reconciling  version %1 to version %2, the current standard."; // 177
inline constexpr char MSG_DISCARD_VAR[] = "Variable %1 is not in the standard version.  Discard it?"; // 176
inline constexpr char MSG_RECONCILE_FAILED[] = "Unable to reconcile versions."; // 254
inline constexpr char MSG_NO_FREE_NAME[]
    = "Variable %1 cannot be added to the standard version: every name made from it is already in use.";

// A version variable's target in the standard and its match state are the two
// settings of record row 23 (both -1 until the version is reconciled).
int GetTarget(const CVekVar& var);
int GetMatchState(const CVekVar& var);
void SetMatch(CVekVar& var, int iTarget, int iState);

// "Identical", "Name Change", ... for a match state; empty for the states that have none.
QString GetConvType(int iState);
// "Automatic " for automatic variables, then "Numeric", "Date", ... by the option word.
QString GetValueType(const CVekVar& var);

// The status word of an interview converted from a version of mode wFromMode to the standard of mode
// wToMode: what the list showed for it before, so that an unverified paper interview stays unverified and
// a complete one stays complete.
UINT ConvertedStatus(UINT nStatus, WORD wFromMode, WORD wToMode);

// The questions a reconciliation asks. The window layer answers with dialogs, tests with a script.
class IReconQuestions
{
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~IReconQuestions() = default;
    virtual void Inform(const QString& strText) = 0;
    virtual void Error(const QString& strText) = 0;
    // 176: true discards the variable.
    virtual bool AskDiscard(const QString& strText) = 0;
    // "Equivalent?" (codes differ).
    virtual Answer AskEquivalent(const CVekVar& ver, const CVekVar& std) = 0;
    // "Do these two variables have the same meaning?"
    virtual Answer AskSameMeaning(const CVekVar& ver, const CVekVar& std) = 0;
};

// The matching algorithm over two dictionaries. A run keeps its work in memory
// and writes only once every question is answered, so a cancel or a failure
// leaves both dictionaries and their file as they were.
class CReconciler
{
public:
    // Fill references "&[n]" become "[name of variable n]" (n 1-based in a web
    // dictionary), other references "[content]"; an unclosed "&[" stays.
    static QString TextSubs(const QString& strText, CVekVersDict& dict);
    // 2: option words or code counts differ; 1: a code or a label differs (not those
    // of the don't-know, refused and not-applicable codes), or a part's group label does; else 0.
    static int RecodeNeeded(const CVekVar& ver, const CVekVar& std);
    // The score of a version variable against a standard one; texts already normalised.
    static int Match(
        const CVekVar& ver, const CVekVar& std, const QString& strVerText, const QString& strStdText);
    // Takes nScore when it is above nBest.
    static bool BetterMatch(int nScore, int& nBest);
    // The first best match among the standard's variables (those with a type word),
    // stopping at 40: its score, and its index in iTarget (-1 when the score is 0).
    static int FindMatch(CVekVersDict& std, const std::vector<QString>& stdTexts, const CVekVar& ver,
        const QString& strVerText, int& iTarget);
    // The standard variable named strName (case-insensitive); -1 when none.
    static int Find(CVekVersDict& std, const QString& strName);
    // A name no taken() holds: strName itself, else base + one character, the base's
    // last characters advancing when all 36 are taken. False when none is free.
    static bool MakeName(
        const QString& strName, const std::function<bool(const QString&)>& taken, QString& strOut);
    // Appends a copy of ver to the standard under a free name, state -2, and writes
    // its block; its index, or -1 (no free name, or a write failure).
    static int MakeVar(CVekVersDict& std, const CVekVar& ver, QString* pError = nullptr);

    // Reconciles version dictionary ver (warehouse index nVersion) to std (index
    // nStd): RECON_CANCELLED, RECON_STD_CHANGED, RECON_STD_UNCHANGED or RECON_FAILED.
    int Reconcile(CVekVersDict& ver, CVekVersDict& std, int nStd, const QString& strVerName,
        const QString& strStdName, IReconQuestions& questions);
};

// The warehouse's reconciliation services (installed into CLocalWhDoc).
class CWhReconciliation : public IWhReconciliation
{
public:
    explicit CWhReconciliation(IReconQuestions& questions);

    bool Reconciled(CWhDoc* pDoc, UINT nVersion) override;
    bool Standardize(CWhDoc* pDoc, UINT nVersion) override;
    bool Convert(CWhDoc* pDoc, UINT nEntry) override;
    bool DeReconcile(CWhDoc* pDoc, UINT nVersion) override;

    // Rewrites version nVersion's block (0xB10C) with its header and directory and
    // checks that it reads back; the entry keeps its old block when either fails.
    static bool RewriteVersion(CWhDoc* pDoc, UINT nVersion);
    // Writes version nVersion's changed variables, its block and its extra block (subsets).
    static bool WriteVersionAll(CWhDoc* pDoc, UINT nVersion);
    // The result of the last Standardize (RECON_ values).
    int LastResult() const { return m_nLastResult; }

private:
    IReconQuestions& m_questions;
    int m_nLastResult = RECON_FAILED;
};
