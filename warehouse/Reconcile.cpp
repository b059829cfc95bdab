// CReconciler (matching and reconciliation of a version to the standard) and CWhReconciliation (the
// warehouse's Standardize, Convert and DeReconcile).
#include "warehouse/Reconcile.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/IntDocFile.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "warehouse/IntCommands.h"
#include "warehouse/WhDoc.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

// Left at warnings by default, so the per-variable scores logged in Reconcile show only when debug
// output for this category is switched on.
Q_LOGGING_CATEGORY(lcRecon, "vek.warehouse.recon", QtWarningMsg)

constexpr int kAlphabetSize = 36;
// Caps MakeName's rounds at 36 cubed, far fewer than the 36 to the 7th states of its
// seven-character odometer, so the search can end on this cap before the odometer wraps.
constexpr int kMaxNameRounds = 46656;
// Names longer than this are cut to seven characters before a suffix character is added, so a made
// name has at most eight.
constexpr int kBaseLength = 7;
// With kLetters these give the 36 characters that kAlphabetSize counts; MakeName puts one set
// first depending on the name's last character.
const QString kDigits = QStringLiteral("1234567890");
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// The version mark of a web dictionary, whose fill references count from 1.
constexpr WORD kModeWeb = 13;

// Type-word bit of a variable whose label carries its group before a ":".
constexpr DWORD kGroupLabel = 0x10;

// Returns the whole label when it has no colon, e.g. "Q5:Age" gives "Q5" and "Age" gives "Age".
QString BeforeColon(const QString& strLabel)
{
    const qsizetype n = strLabel.indexOf(QLatin1Char(':'));
    return n < 0 ? strLabel : strLabel.left(n);
}

// nCode is a code position, compared with the variable's positions of its don't-know, refused and
// not-applicable codes.
bool IsSpecialCode(const CVekVar& var, int nCode)
{
    return nCode == var.m_indexDK || nCode == var.m_indexRef || nCode == var.m_indexNA;
}

// A part of a date or a time without a value family (flag word 0), as interview builds stored them before
// every build gave such parts the numeric family: a real variable that holds its part's number, though no
// export writes it.
bool IsBareDatePart(CVekVersDict& dict, const CVekVar& var)
{
    // The combo index is range-checked before the lookup, so a part pointing past the dictionary
    // is never treated as bare.
    if (var.m_dwFlags != 0 || var.m_iCombo < 0 || static_cast<UINT>(var.m_iCombo) >= dict.GetVarCount())
        return false;
    const CVekVar* pCombo = dict.GetVarInfo(static_cast<UINT>(var.m_iCombo));
    return pCombo && (pCombo->m_iType & (VARTYPE_DATE | VARTYPE_TIME)) != 0;
}

} // namespace

// Example: a complete interview moved from another mode into a data-entry standard also gets
// WHST_VERIFIED; any other pairing keeps whatever ListedStatus returns.
UINT ConvertedStatus(UINT nStatus, WORD wFromMode, WORD wToMode)
{
    // The list reads a data-entry interview's completion from its verification; once in another mode's
    // version, the word itself must say what the list showed.
    UINT nKept = ListedStatus(nStatus, wFromMode);
    // A data-entry standard lists only verified interviews as complete: a complete interview of another
    // mode has nothing left to verify.
    if (wToMode == WHMODE_DATA_ENTRY && wFromMode != WHMODE_DATA_ENTRY && (nKept & WHST_COMPLETE) != 0)
        nKept |= WHST_VERIFIED;
    return nKept;
}

// ---- the match fields ----

int GetTarget(const CVekVar& var)
{
    return var.m_iSetting23a;
}

int GetMatchState(const CVekVar& var)
{
    return var.m_iSetting23b;
}

// Both fields are always written together; Reconcile stores -1 with MATCH_CREATED for a variable
// made in memory, then -1 with MATCH_UNSET before writing it.
void SetMatch(CVekVar& var, int iTarget, int iState)
{
    var.m_iSetting23a = iTarget;
    var.m_iSetting23b = iState;
}

// MATCH_CREATED, MATCH_UNSET and MATCH_ASK_EQUIVALENT have no label and fall to the empty default.
QString GetConvType(int iState)
{
    switch (iState) {
    case MATCH_NONE:
        return QStringLiteral("No match");
    case MATCH_RECODE:
        return QStringLiteral("Recode Needed");
    case MATCH_MEANING:
        return QStringLiteral("Meaning");
    case MATCH_EQUIVALENT:
        return QStringLiteral("Equivalent");
    case MATCH_NAME_CHANGE:
        return QStringLiteral("Name Change");
    case MATCH_IDENTICAL:
        return QStringLiteral("Identical");
    default:
        return QString();
    }
}

QString GetValueType(const CVekVar& var)
{
    const QString strAuto = (var.m_iType & VARTYPE_AUTOMATIC) ? QStringLiteral("Automatic ") : QString();
    // The automatic bit and 0x40 are masked off first, so "Automatic " prefixes the base name; a
    // word with two base bits, e.g. 3, matches no case and returns the prefix alone, possibly
    // empty.
    switch (var.m_iType & ~(VARTYPE_AUTOMATIC | 0x40)) {
    case 1:
        return strAuto + QStringLiteral("Numeric");
    case 2:
        return strAuto + QStringLiteral("Date");
    case 4:
        return strAuto + QStringLiteral("Time of Day");
    case 8:
        return strAuto + QStringLiteral("Time Span");
    case 16:
        return strAuto + QStringLiteral("Text");
    case 32:
        return strAuto + QStringLiteral("Check List");
    case 0x81:
        return strAuto + QStringLiteral("Rank List");
    default:
        return strAuto;
    }
}

// ---- matching ----

QString CReconciler::TextSubs(const QString& strText, CVekVersDict& dict)
{
    // Copies the text piece by piece: text before each "&[" as is, then the bracketed reference
    // rewritten without its "&".
    QString out;
    qsizetype i = 0;
    while (i < strText.size()) {
        const qsizetype nOpen = strText.indexOf(QStringLiteral("&["), i);
        if (nOpen < 0) {
            out += strText.mid(i);
            break;
        }
        out += strText.mid(i, nOpen - i);
        const qsizetype nClose = strText.indexOf(QLatin1Char(']'), nOpen + 2);
        if (nClose < 0) {
            out += strText.mid(nOpen);
            break;
        }
        const QString content = strText.mid(nOpen + 2, nClose - nOpen - 2);
        QString inner = content;
        // Only content that starts with a digit is a fill reference; "&[x]" simply becomes "[x]".
        if (!content.isEmpty() && content.front().isDigit()) {
            qsizetype nDigits = 0;
            while (nDigits < content.size() && content[nDigits].isDigit())
                ++nDigits;
            bool ok = false;
            // Only the leading digits count: "&[12b]" reads 12. Digits too many for a long long
            // leave ok false, so the content is kept unchanged.
            long long n = content.left(nDigits).toLongLong(&ok);
            // Example: in a web dictionary "&[3]" names variable index 2; elsewhere it names index
            // 3, and "&[0]" in a web dictionary becomes -1 and is kept as "[0]".
            if (dict.m_Version.wMode == kModeWeb)
                --n;
            // A reference past the dictionary names nothing: it keeps its content.
            if (ok && n >= 0 && n < static_cast<long long>(dict.GetVarCount())) {
                if (const CVekVar* pVar = dict.GetVarInfo(static_cast<UINT>(n)))
                    inner = pVar->m_strName;
            }
        }
        out += QLatin1Char('[') + inner + QLatin1Char(']');
        // Scanning resumes after the "]", so a later "&[" is handled in the same way.
        i = nClose + 1;
    }
    return out;
}

int CReconciler::RecodeNeeded(const CVekVar& ver, const CVekVar& std)
{
    // A score of 2 means the two variables cannot share values unchanged, and Match then ranks the
    // pair lowest among stamp matches.
    if (ver.m_iType != std.m_iType || ver.m_Codes.size() != std.m_Codes.size())
        return 2;
    // Codes are compared position by position, so the same codes in another order count as a
    // recode.
    for (size_t n = 0; n < ver.m_Codes.size(); ++n) {
        if (ver.m_Codes[n] != std.m_Codes[n])
            return 1;
        const int nCode = static_cast<int>(n);
        // Labels of the special codes may differ freely; their code values are still compared
        // above.
        if (IsSpecialCode(ver, nCode) || IsSpecialCode(std, nCode))
            continue;
        // A missing label compares as empty, so a version label list shorter than the standard's
        // matches only where the standard's extra labels are empty.
        const QString a = n < ver.m_Labels.size() ? ver.m_Labels[n] : QString();
        const QString b = n < std.m_Labels.size() ? std.m_Labels[n] : QString();
        if (a != b)
            return 1;
    }
    // Only the version's flag is checked: its label must carry a group before a colon, and that
    // group must equal the standard label's text before its colon, or the whole label when it has
    // none.
    if ((ver.m_dwFlags & kGroupLabel) != 0) {
        if (!ver.m_strText11.contains(QLatin1Char(':'))
            || BeforeColon(ver.m_strText11) != BeforeColon(std.m_strText11))
            return 1;
    }
    return 0;
}

int CReconciler::Match(
    const CVekVar& ver, const CVekVar& std, const QString& strVerText, const QString& strStdText)
{
    // p is 3 for the same name, 2 when the last characters of m_strText2 agree, else 1.
    int p = 1;
    if (ver.m_strName == std.m_strName)
        p = 3;
    else if (!ver.m_strText2.isEmpty() && !std.m_strText2.isEmpty()
        && ver.m_strText2.back() == std.m_strText2.back())
        p = 2;
    const int r = RecodeNeeded(ver, std);
    const bool t = strVerText == strStdText;
    // The stamps must agree in m_dwElemLo and the low 24 bits of m_dwElemHi; a full m_dwElemHi
    // agreement adds 1 to q.
    const bool bStamps
        = ver.m_dwElemLo == std.m_dwElemLo && (ver.m_dwElemHi & 0xFFFFFF) == (std.m_dwElemHi & 0xFFFFFF);
    // Worked ranges: r==2 gives 11 to 14, or 16 to 19 with the same name or text; r==1 gives 16 to
    // 19; r==0 with different texts gives 21 to 24. Example: same name, equal stamps, one code
    // differing: q=4, score 19, asked as equivalent.
    if (bStamps) {
        const int q = p + (ver.m_dwElemHi == std.m_dwElemHi ? 1 : 0);
        if (r == 2)
            return q + 10 + ((p == 3 || t) ? 5 : 0);
        if (r == 1)
            return q + 15;
        if (!t)
            return q + 20;
        return p == 3 ? MATCH_IDENTICAL : MATCH_NAME_CHANGE;
    }
    // Without stamps only an exact code and text match scores, 11 to 13, which Reconcile treats as
    // a new variable.
    return (r == 0 && t) ? p + 10 : 0;
}

bool CReconciler::BetterMatch(int nScore, int& nBest)
{
    // Only a strictly higher score wins, so among equal scores the first standard variable scanned
    // stays the target.
    if (nScore <= nBest)
        return false;
    nBest = nScore;
    return true;
}

int CReconciler::FindMatch(CVekVersDict& std, const std::vector<QString>& stdTexts, const CVekVar& ver,
    const QString& strVerText, int& iTarget)
{
    int nBest = 0;
    iTarget = -1;
    // The scan stops as soon as a pair scores MATCH_IDENTICAL, since no higher score exists.
    for (UINT s = 0; s < std.GetVarCount() && nBest < MATCH_IDENTICAL; ++s) {
        const CVekVar* pStd = std.GetVarInfo(s);
        // A state of MATCH_CREATED stored in the standard keeps that variable out of every match.
        if (!pStd || GetMatchState(*pStd) == MATCH_CREATED)
            continue;
        // A standard stored by an older interview build keeps its dates' and times' parts without a family:
        // a version's part still finds its namesake there rather than becoming a variable of its own.
        if (pStd->m_dwFlags == 0 && (ver.m_iCombo < 0 || !IsBareDatePart(std, *pStd)))
            continue;
        // Indexes past the cached texts fall back to the raw, unsubstituted text.
        const QString& strStdText = s < stdTexts.size() ? stdTexts[s] : pStd->m_strText21;
        if (BetterMatch(Match(ver, *pStd, strVerText, strStdText), nBest))
            iTarget = static_cast<int>(s);
    }
    return nBest;
}

int CReconciler::Find(CVekVersDict& std, const QString& strName)
{
    // Linear scan; the first case-insensitive namesake wins, so "age" finds "AGE".
    for (UINT s = 0; s < std.GetVarCount(); ++s) {
        const CVekVar* pVar = std.GetVarInfo(s);
        if (pVar && pVar->m_strName.compare(strName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(s);
    }
    return -1;
}

bool CReconciler::MakeName(
    const QString& strName, const std::function<bool(const QString&)>& taken, QString& strOut)
{
    // A free name is used as is, with no suffix.
    if (!taken(strName)) {
        strOut = strName;
        return true;
    }
    const bool bEndsInDigit = !strName.isEmpty() && strName.back().isDigit();
    // Example: "AGE" taken tries "AGE1" to "AGE0", then "AGEA" to "AGEZ"; "Q1" tries letters
    // first, "Q1A" onward, keeping a digit from running into another digit.
    const QString alphabet = bEndsInDigit ? kLetters + kDigits : kDigits + kLetters;
    QString base = strName.size() > kBaseLength ? strName.left(kBaseLength) : strName;
    // Counters of the base's characters from the 7th leftwards, like an odometer.
    std::vector<int> counters(kBaseLength, -1);
    for (int nRound = 0; nRound < kMaxNameRounds; ++nRound) {
        for (QChar c : alphabet) {
            const QString candidate = base + c;
            if (!taken(candidate)) {
                strOut = candidate;
                return true;
            }
        }
        // A short base is padded with '0' one character per round until it reaches seven, e.g.
        // "AGE" to "AGE0" to "AGE00".
        if (base.size() < kBaseLength) {
            base += QLatin1Char('0');
            continue;
        }
        int nPos = kBaseLength - 1;
        for (; nPos >= 0; --nPos) {
            int& k = counters[static_cast<size_t>(nPos)];
            // Counters start at -1, so each position's first step sets it to alphabet[0]; a
            // position past 36 resets and carries to the one on its left.
            if (++k < kAlphabetSize) {
                base[nPos] = alphabet[k];
                break;
            }
            k = 0;
            base[nPos] = alphabet[0];
        }
        // Every position has wrapped, so all bases are spent.
        if (nPos < 0)
            break;
    }
    // Giving the standard a second variable of the same name would make its
    // exports ambiguous: the caller fails instead.
    return false;
}

int CReconciler::MakeVar(CVekVersDict& std, const CVekVar& ver, QString* pError)
{
    QString strName;
    // Only the standard's stored names count as taken here, unlike Reconcile, which also checks
    // names made earlier in its run.
    if (!MakeName(
            ver.m_strName, [&](const QString& n) { return Find(std, n) >= 0; }, strName)) {
        if (pError)
            *pError = QString::fromLatin1(MSG_NO_FREE_NAME).arg(ver.m_strName);
        return -1;
    }
    CVekVar* pNew = std.AddVar();
    if (!pNew)
        return -1;
    // The slot's index is kept and restored after CopyVar, so the copy sits at the index AddVar
    // gave it whatever CopyVar carried over.
    const UINT nIndex = pNew->GetIndex();
    pNew->CopyVar(&ver);
    pNew->SetIndex(nIndex);
    pNew->m_strName = strName;
    // Written at once, so it is no longer "made in this run": a stored -2 would hide
    // the variable from every later match.
    SetMatch(*pNew, -1, MATCH_UNSET);
    // The standard's new block is written with no encryption set.
    CBlock::SetEncryption(nullptr);
    if (!std.WritePendingBlocks()) {
        if (pError)
            *pError = QString::fromLatin1(MSG_RECONCILE_FAILED);
        return -1;
    }
    return static_cast<int>(nIndex);
}

int CReconciler::Reconcile(CVekVersDict& ver, CVekVersDict& std, int nStd, const QString& strVerName,
    const QString& strStdName, IReconQuestions& questions)
{
    questions.Inform(QString::fromLatin1(MSG_RECONCILING).arg(strVerName, strStdName));

    const UINT nVer = ver.GetVarCount();
    const UINT nStdVars = std.GetVarCount();
    std::vector<QString> stdTexts(nStdVars);
    // Standard texts are normalised once per run rather than once per version variable.
    for (UINT s = 0; s < nStdVars; ++s) {
        if (const CVekVar* pStd = std.GetVarInfo(s))
            stdTexts[s] = TextSubs(pStd->m_strText21, std);
    }

    // The run's work stays here until every question is answered.
    struct Work
    {
        // A target at or past nStdVars points at an entry of created.
        int iTarget = -1;
        int iState = MATCH_UNSET;
    };
    std::vector<Work> work(nVer);
    std::vector<std::unique_ptr<CVekVar>> created; // standard index nStdVars + k
    // Which version variable (1-based) holds each standard variable.
    std::vector<UINT> holder(nStdVars, 0);

    // A made name must avoid both the standard's stored names and those made earlier in this run,
    // case-insensitively.
    auto taken = [&](const QString& strName) {
        if (Find(std, strName) >= 0)
            return true;
        return std::any_of(created.begin(), created.end(), [&](const std::unique_ptr<CVekVar>& p) {
            return p->m_strName.compare(strName, Qt::CaseInsensitive) == 0;
        });
    };
    // Fails, after reporting, when the version variable is missing or no free name exists.
    // Example: with 50 standard variables, the first call targets 50 and records holder[50] = i +
    // 1.
    auto newVar = [&](UINT i) {
        const CVekVar* pVer = ver.GetVarInfo(i);
        QString strName;
        if (!pVer || !MakeName(pVer->m_strName, taken, strName)) {
            questions.Error(QString::fromLatin1(MSG_NO_FREE_NAME).arg(pVer ? pVer->m_strName : QString()));
            return false;
        }
        auto pNew = std::make_unique<CVekVar>(*pVer);
        pNew->m_strName = strName;
        SetMatch(*pNew, -1, MATCH_CREATED);
        created.push_back(std::move(pNew));
        work[i].iTarget = static_cast<int>(nStdVars + created.size() - 1);
        work[i].iState = MATCH_RECODE;
        holder.push_back(i + 1);
        return true;
    };

    // A version stored by an older interview build keeps its dates' and times' parts without a family, and
    // such parts were always left out. Where the standard holds the same part as a variable of its own, the
    // part's number goes there, so that the standard's column is filled for these interviews too; anything
    // short of an unasked match still leaves it out, never asking or adding a variable for it.
    std::vector<bool> bare(nVer, false);
    auto matchBarePart = [&](UINT i, const CVekVar& part) {
        const UINT nCombo = static_cast<UINT>(part.m_iCombo);
        // A combo not yet visited still has MATCH_UNSET, so only an earlier discarded combo keeps
        // its part out.
        if (nCombo < i && work[nCombo].iState == MATCH_NONE)
            return;
        int iTarget = -1;
        const int nScore = FindMatch(std, stdTexts, part, TextSubs(part.m_strText21, ver), iTarget);
        const CVekVar* pStd = iTarget >= 0 ? std.GetVarInfo(static_cast<UINT>(iTarget)) : nullptr;
        // Only a name change or identical score on a free standard variable with a family is
        // taken, and the score itself, 30 or 40, becomes the state without a question.
        if (nScore < MATCH_NAME_CHANGE || !pStd || pStd->m_dwFlags == 0
            || holder[static_cast<size_t>(iTarget)] != 0)
            return;
        work[i] = { iTarget, nScore };
        holder[static_cast<size_t>(iTarget)] = i + 1;
        bare[i] = true;
    };

    for (UINT i = 0; i < nVer; ++i) {
        const CVekVar* pVer = ver.GetVarInfo(i);
        // A variable with no family is discarded; only a bare date part gets a chance at an
        // unasked match.
        if (!pVer || pVer->m_dwFlags == 0) {
            work[i] = { -1, MATCH_NONE };
            if (pVer && IsBareDatePart(ver, *pVer))
                matchBarePart(i, *pVer);
            continue;
        }
        const int iLink = pVer->m_iCombo;
        // As with bare parts, only a combo already visited and discarded makes its part discarded
        // too.
        if (iLink >= 0 && static_cast<UINT>(iLink) < nVer
            && work[static_cast<UINT>(iLink)].iState == MATCH_NONE) {
            work[i] = { -1, MATCH_NONE };
            continue;
        }
        const QString strText = TextSubs(pVer->m_strText21, ver);
        int iTarget = -1;
        const int nScore = FindMatch(std, stdTexts, *pVer, strText, iTarget);
        qCDebug(lcRecon) << pVer->m_strName << "scores" << nScore << "against" << iTarget;
        if (nScore == 0) {
            // Only a variable with no combo is offered for discard; a part, or a declined discard,
            // gets a new standard variable.
            if (iLink < 0
                && questions.AskDiscard(QString::fromLatin1(MSG_DISCARD_VAR).arg(pVer->m_strName))) {
                work[i] = { -1, MATCH_NONE };
                continue;
            }
            if (!newVar(i))
                return RECON_FAILED;
            continue;
        }
        // Scores 11 to 14 come from differing option words or codes with neither name nor text
        // shared, or from no stamps at all, and always make a new variable.
        if (nScore < 15) {
            if (!newVar(i))
                return RECON_FAILED;
            continue;
        }
        // Scores 15 to 19 are asked as equivalent, 20 to 29 as same meaning; 30 and 40 stand
        // without a question.
        int iState = nScore;
        if (nScore < 20)
            iState = MATCH_ASK_EQUIVALENT;
        else if (nScore < MATCH_NAME_CHANGE)
            iState = MATCH_MEANING;
        work[i] = { iTarget, iState };

        // One standard variable, one version variable: the lower state (on a tie the
        // later variable) takes a new standard variable instead.
        const UINT nHolder = holder[static_cast<size_t>(iTarget)];
        if (nHolder == 0) {
            holder[static_cast<size_t>(iTarget)] = i + 1;
        } else if (bare[nHolder - 1]) {
            // A part without a family gives way and stays out, as it always did.
            work[nHolder - 1] = { -1, MATCH_NONE };
            holder[static_cast<size_t>(iTarget)] = i + 1;
        } else if (work[nHolder - 1].iState < iState) {
            if (!newVar(nHolder - 1))
                return RECON_FAILED;
            holder[static_cast<size_t>(iTarget)] = i + 1;
        } else if (!newVar(i)) {
            return RECON_FAILED;
        }
    }

    for (UINT i = 0; i < nVer; ++i) {
        const int iState = work[i].iState;
        // Only the states still needing an answer reach a question, so a variable moved to a new
        // variable above is not asked.
        if (iState != MATCH_ASK_EQUIVALENT && iState != MATCH_MEANING)
            continue;
        const CVekVar* pVer = ver.GetVarInfo(i);
        const CVekVar* pStd = std.GetVarInfo(static_cast<UINT>(work[i].iTarget));
        if (!pVer || !pStd)
            return RECON_FAILED;
        const IReconQuestions::Answer answer = iState == MATCH_ASK_EQUIVALENT
            ? questions.AskEquivalent(*pVer, *pStd)
            : questions.AskSameMeaning(*pVer, *pStd);
        // Cancel returns before anything is written.
        if (answer == IReconQuestions::Answer::Cancel)
            return RECON_CANCELLED;
        if (answer == IReconQuestions::Answer::No) {
            if (!newVar(i))
                return RECON_FAILED;
        } else if (iState == MATCH_ASK_EQUIVALENT) {
            work[i].iState = MATCH_EQUIVALENT;
        } else {
            // A yes to same meaning settles on 40 for equal names, 30 otherwise.
            work[i].iState = pVer->m_strName == pStd->m_strName ? MATCH_IDENTICAL : MATCH_NAME_CHANGE;
        }
    }

    // Every answer is in: the standard's new variables, then the version's marks.
    auto targetOf = [&](UINT nVerIndex) { return nVerIndex < nVer ? work[nVerIndex].iTarget : -1; };
    CBlock::SetEncryption(nullptr);
    // Parts and combos of a made variable still hold version indexes; they become the standard
    // targets, and parts without a target are dropped.
    for (std::unique_ptr<CVekVar>& pMade : created) {
        std::vector<UINT> parts;
        for (UINT nPart : pMade->m_Parts) {
            if (targetOf(nPart) >= 0)
                parts.push_back(static_cast<UINT>(targetOf(nPart)));
        }
        pMade->m_Parts = parts;
        pMade->m_iCombo = pMade->m_iCombo >= 0 ? targetOf(static_cast<UINT>(pMade->m_iCombo)) : -1;
        // The stored state becomes MATCH_UNSET, so a later reconciliation can match against this
        // variable.
        SetMatch(*pMade, -1, MATCH_UNSET);
        CVekVar* pNew = std.AddVar();
        if (!pNew)
            return RECON_FAILED;
        const UINT nIndex = pNew->GetIndex();
        pNew->CopyVar(pMade.get());
        pNew->SetIndex(nIndex);
    }
    // The standard is written only when this run added variables.
    if (!created.empty() && !std.WritePendingBlocks()) {
        questions.Error(QString::fromLatin1(MSG_RECONCILE_FAILED));
        return RECON_FAILED;
    }
    for (UINT i = 0; i < nVer; ++i) {
        const CVekVar* pVer = ver.GetVarInfo(i);
        // Only variables whose target or state changed are replaced, each by a copy passed to
        // SetVar through release.
        if (!pVer || (GetTarget(*pVer) == work[i].iTarget && GetMatchState(*pVer) == work[i].iState))
            continue;
        auto pCopy = std::make_unique<CVekVar>(*pVer);
        SetMatch(*pCopy, work[i].iTarget, work[i].iState);
        if (!ver.SetVar(i, pCopy.release()))
            return RECON_FAILED;
    }
    // The version is written every run, even when no mark changed.
    if (!ver.WritePendingBlocks()) {
        questions.Error(QString::fromLatin1(MSG_RECONCILE_FAILED));
        return RECON_FAILED;
    }
    // Reconciled compares this with the warehouse's current standard.
    ver.m_iStdVersion = nStd;
    return created.empty() ? RECON_STD_UNCHANGED : RECON_STD_CHANGED;
}

// ---- the warehouse's operations ----

CWhReconciliation::CWhReconciliation(IReconQuestions& questions)
    : m_questions(questions)
{
}

bool CWhReconciliation::Reconciled(CWhDoc* pDoc, UINT nVersion)
{
    const CVekVersDict* pDict = pDoc ? pDoc->GetVersion(nVersion) : nullptr;
    // False also when the warehouse has no standard (index below 0).
    return pDict && pDoc->GetStandard() >= 0 && pDict->m_iStdVersion == pDoc->GetStandard();
}

bool CWhReconciliation::RewriteVersion(CWhDoc* pDoc, UINT nVersion)
{
    CVekVersDict* pDict = pDoc ? pDoc->GetVersion(nVersion) : nullptr;
    CBlockEntry* pEntry = pDoc ? pDoc->GetVersEntry(nVersion) : nullptr;
    platform::File* pFile = pDoc ? pDoc->GetFile() : nullptr;
    if (!pDict || !pEntry || !pFile)
        return false;
    // The version block is written without encryption.
    CBlock::SetEncryption(nullptr);
    DWORD dwOffset = 0;
    {
        CIntDocFile::Batch batch(pFile);
        dwOffset = pDict->WriteVers(pDict, nVersion);
        // A batch that fails to end voids the offset, so the entry keeps its old block.
        if (!batch.End())
            dwOffset = 0;
    }
    if (dwOffset == 0) {
        pDoc->ShowErrorMesg();
        return false;
    }
    // Only a block that reads back replaces the one the entry points at.
    CBlock block(GROW_RECORD);
    UINT nIndex = 0;
    CVekVersDict check;
    // A separate dictionary parses the new block, leaving pDict untouched.
    check.Create(pFile, 0, BT_AUX_BLOCK, false);
    bool ok = pFile->Seek(dwOffset) && block.ReadBlock(pFile, BT_VERSION);
    if (ok) {
        block.SetStoring(false);
        // The block must name nVersion, parse its properties and addresses, and hold as many
        // variables as memory does.
        ok = block.GetUint(nIndex) && nIndex == nVersion && check.ParseProps(&block)
            && check.ParseAddrs(&block, false) && check.GetVarCount() == pDict->GetVarCount();
    }
    if (!ok) {
        pDoc->ErrorOut(QString::fromLatin1(MSG_RECONCILE_FAILED), platform::Icon::Stop);
        return false;
    }
    // The entry moves to the new block only after it reads back.
    pEntry->m_dwOffset = dwOffset;
    pDoc->SetModifiedFlag(true);
    return true;
}

bool CWhReconciliation::WriteVersionAll(CWhDoc* pDoc, UINT nVersion)
{
    CVekVersDict* pDict = pDoc ? pDoc->GetVersion(nVersion) : nullptr;
    CBlockEntry* pEntry = pDoc ? pDoc->GetVersEntry(nVersion) : nullptr;
    if (!pDict || !pEntry || !RewriteVersion(pDoc, nVersion))
        return false;
    // The extra block alone is written under the version's key; encryption is cleared right after.
    CBlock::SetEncryption(pDoc->GetCryptData(nVersion));
    const DWORD dwExtra = pDict->WriteExtra(pDict, nVersion);
    CBlock::SetEncryption(nullptr);
    if (dwExtra == 0) {
        pDoc->ShowErrorMesg();
        return false;
    }
    // m_dwAttributeA records the extra block's offset.
    pEntry->m_dwAttributeA = dwExtra;
    pDoc->SetModifiedFlag(true);
    return true;
}

bool CWhReconciliation::Standardize(CWhDoc* pDoc, UINT nVersion)
{
    // Any early return leaves the result at RECON_FAILED.
    m_nLastResult = RECON_FAILED;
    if (!pDoc || !pDoc->CheckNotBusy())
        return false;
    CVekVersDict* pStd = pDoc->GetStdVersion();
    const int iStd = pDoc->GetStandard();
    CVekVersDict* pVer = pDoc->GetVersion(nVersion);
    // The standard cannot be reconciled to itself.
    if (!pStd || !pVer || static_cast<int>(nVersion) == iStd)
        return false;
    bool bViews = false;
    // Both dictionaries must be decoded before their variables can be compared.
    if (!pDoc->DecodeVersion(static_cast<UINT>(iStd), bViews) || !pDoc->DecodeVersion(nVersion, bViews)) {
        m_questions.Error(QString::fromLatin1(MSG_RECONCILE_FAILED));
        return false;
    }
    // A decoded version is loaded anew.
    pStd = pDoc->GetVersion(static_cast<UINT>(iStd));
    pVer = pDoc->GetVersion(nVersion);
    if (!pStd || !pVer)
        return false;
    CReconciler reconciler;
    m_nLastResult = reconciler.Reconcile(*pVer, *pStd, iStd, pDoc->GetVersionName(nVersion),
        pDoc->GetVersionName(static_cast<UINT>(iStd)), m_questions);
    // A cancel or failure writes no version block.
    if (m_nLastResult != RECON_STD_CHANGED && m_nLastResult != RECON_STD_UNCHANGED)
        return false;
    // When variables were added the standard is rewritten first, then the version whose targets
    // point into it.
    if (m_nLastResult == RECON_STD_CHANGED && !RewriteVersion(pDoc, static_cast<UINT>(iStd)))
        return false;
    return RewriteVersion(pDoc, nVersion);
}

bool CWhReconciliation::DeReconcile(CWhDoc* pDoc, UINT nVersion)
{
    CVekVersDict* pDict = pDoc ? pDoc->GetVersion(nVersion) : nullptr;
    if (!pDict || !pDoc->CheckNotBusy())
        return false;
    const int iOld = pDict->m_iStdVersion;
    // With no standard recorded, Reconciled reports false for this version.
    pDict->m_iStdVersion = -1;
    if (!RewriteVersion(pDoc, nVersion)) {
        // On a failed write the old mark is restored, so memory matches the entry's block.
        pDict->m_iStdVersion = iOld;
        return false;
    }
    return true;
}

bool CWhReconciliation::Convert(CWhDoc* pDoc, UINT nEntry)
{
    CBlockEntry* pEntry = pDoc ? pDoc->GetIntEntry(nEntry) : nullptr;
    if (!pEntry)
        return false;
    const int iStd = pDoc->GetStandard();
    if (iStd < 0)
        return false;
    const UINT nStd = static_cast<UINT>(iStd);
    // The entry's m_nType holds its version; an interview already in the standard needs nothing.
    const UINT nVersion = pEntry->m_nType;
    if (nVersion == nStd)
        return true;
    bool bViews = false;
    if (!pDoc->DecodeVersion(nVersion, bViews) || !pDoc->DecodeVersion(nStd, bViews))
        return false;
    // A version not yet reconciled is standardized here, which may ask questions.
    if (!Reconciled(pDoc, nVersion) && !Standardize(pDoc, nVersion))
        return false;
    CVekVersDict* pVer = pDoc->GetVersion(nVersion);
    CVekVersDict* pStd = pDoc->GetVersion(nStd);
    CVekIntData* pOld = pDoc->GetInterview(nEntry);
    if (!pVer || !pStd || !pOld)
        return false;

    // The values are read under the version's key (GetInterview selected it) before
    // anything is written under the standard's.
    CVekIntData converted;
    // The converted interview is sized to the standard's variable count.
    converted.Create(pDoc->GetFile(), pStd->GetVarCount(), BT_DATA_VALUES, false);
    converted.SetDict(pStd);
    converted.CopyAttributes(pOld);
    const WORD wVerMode = pVer->GetVersion().wMode;
    const WORD wStdMode = pStd->GetVersion().wMode;
    converted.m_nStatus = ConvertedStatus(pOld->m_nStatus, wVerMode, wStdMode);
    converted.m_nLastElem = pOld->m_nLastElem;
    std::copy(std::begin(pOld->m_dwExtra), std::end(pOld->m_dwExtra), std::begin(converted.m_dwExtra));
    converted.m_Version = pStd->GetVersion();
    for (UINT i = 0; i < pVer->GetVarCount(); ++i) {
        const CVekVar* pVar = pVer->GetVarInfo(i);
        if (!pVar)
            continue;
        const int iTarget = GetTarget(*pVar);
        // Discarded and unreconciled variables carry no value across.
        if (iTarget < 0 || GetMatchState(*pVar) == MATCH_NONE)
            continue;
        const CVekValue* pValue = pOld->GetVarData(i);
        if (!pValue)
            continue;
        const UINT nTarget = static_cast<UINT>(iTarget);
        // A target past the current size grows the data first.
        if (nTarget >= converted.GetSize())
            converted.SetSize(nTarget + 1);
        CVekValue* pNew = converted.NewVarData(nTarget);
        if (!pNew)
            return false;
        *pNew = *pValue;
    }
    // The standard's identifier variables name the interview; where one holds no value for it, the
    // interview keeps the identifier it was listed by rather than becoming "Unknown".
    converted.SetIDs(false);
    if (converted.m_strQualIDs.isEmpty())
        converted.m_strQualIDs = pOld->m_strQualIDs;

    platform::File* pFile = pDoc->GetFile();
    // From here writes use the standard's key.
    pDoc->SetVersEncryption(iStd);
    DWORD dwTrailer = 0;
    {
        CIntDocFile::Batch batch(pFile);
        CBlock start(CVekIntData::kStartGrow);
        start.SetStoring(true);
        CVekIntData::PackStart(&start, nEntry, converted.m_dwStartTime, converted.m_Version);
        // A failed header append leaves dwTrailer 0 and skips writing the interview.
        if (start.AppendTo(pFile, BT_DATA_HEADER) != 0)
            dwTrailer = converted.WriteInterview(pFile, nEntry, nStd);
        if (!batch.End())
            dwTrailer = 0;
    }
    if (dwTrailer == 0) {
        pDoc->ShowErrorMesg();
        return false;
    }
    // The cached interview is dropped before the entry is moved to the standard, its new offset
    // and its listed status converted like the interview's own.
    pDoc->UnloadInterview(nEntry);
    pEntry->m_nType = nStd;
    pEntry->m_dwOffset = dwTrailer;
    pEntry->m_dwAttributeB = ConvertedStatus(pEntry->m_dwAttributeB, wVerMode, wStdMode);
    pDoc->SetModifiedFlag(true);
    // The conversion's result is whatever RecodeAllChanges returns for this entry under the
    // standard.
    return pDoc->RecodeAllChanges(nEntry, iStd);
}
