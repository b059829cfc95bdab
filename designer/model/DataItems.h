// CDataItems, the record of a data element (a question) with its response record, and the hooks it reaches
// the document's response cards through.
#pragma once

#include "designer/model/CardItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class CVekVar;

// If-skipped flags: the codes a skipped question may take.
inline constexpr WORD SKIPPED_MINIMUM = 0x0100;
inline constexpr WORD SKIPPED_MAXIMUM = 0x0200;
inline constexpr WORD SKIPPED_DONT_KNOW = 0x0400;
inline constexpr WORD SKIPPED_REFUSED = 0x0800;
inline constexpr WORD SKIPPED_NOT_APPLICABLE = 0x1000;
inline constexpr WORD SKIPPED_MISSING = 0x2000;
inline constexpr WORD SKIPPED_BY_CONDITION = 0x8000; // more than one chosen

// Messages of a data element whose response card is gone.
inline constexpr char MSG_CARD_ALL_DELETED[]
    = "Cannot use Response Card \"%1\" because all cards have been deleted.";
inline constexpr char MSG_CARD_DELETED[]
    = "The Response Card \"%1\" has been deleted.  Choose a new Response Card or press Cancel.";
inline constexpr char MSG_CARD_TO_CHECK[]
    = "This data element was created as a Response Card type, but the card is "
      "missing.  The type is being reset to Nominal Check-Each.";
inline constexpr char MSG_CARD_TO_SCALE[]
    = "This data element was created as a Response Card type, but the card is "
      "missing.  The type is being reset to Numeric Rating Scale.";
inline constexpr char MSG_CARD_TO_RANK[]
    = "This data element was created as a Response Card type, but the card is "
      "missing.  The type is being reset to Ranking.";
inline constexpr char MSG_CARD_TO_PICKONE[]
    = "This data element was created as a Response Card type, but the card "
      "is missing.  The type is being reset to Nominal Pick-One.";

// Lets the user pick another card for an element. The one in force until the
// card dialogs install theirs picks none.
class CCardChooser
{
public:
    virtual ~CCardChooser() = default;
    // The name of the card picked; empty for none.
    virtual QString ChooseCard(CCardSource* pCards, const QString& strCurrent) = 0;
};

// The chooser in force for this process.
CCardChooser& CardChooser();
// Installs pChooser (not owned; null restores the one that picks none) and
// returns the previous one.
CCardChooser* SetCardChooser(CCardChooser* pChooser);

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
//   the response record of the response type (read with the element's stored
//   version), v > 6: the image; v > 7: per language the translated suffix
//
// Always written at the current version. The element keeps one response record
// per record class while it lives, so switching the type and back keeps the
// other type's settings; only the current one is stored.
//
// A card element (type 2) looks its card up after reading and takes the card's
// response set. A card that is gone makes the element fall back to the type
// its card kind stands for. When that happens unseen (reading without
// reporting, as the checks and global changes read), writing the element
// again keeps the type and card name the file held until the type or card is
// edited, so a pass that merely rewrites elements cannot retype one for good.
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

    explicit CDataItems(CBlockItems* pDefaults = nullptr);
    void Initialize() override;
    // After the fields, a card element looks its card up (see the class).
    bool ParseData(CBlock* pBlock, bool bReportError) override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    bool PackData(CBlock* pBlock) override;
    // Selects the language in the element and its response records; one not
    // in the list gets an empty question text of version 0, an empty probe
    // text and an empty translated suffix.
    void Process(DWORD dwLCID) override;
    // "Language(s)", "Question text", "Question number", "Variable name",
    // "Variable label", "Audio", "Branching", "Response type", "Probes",
    // "Applicability", "Styles", "Calculations", "If skipped", "Notes",
    // "Image", "Response set attributes", "Test attributes".
    QString Changes(const CElementItems* pBefore) const override;
    // "Data collected for %s" with the variable label, every table placeholder
    // shown as "[category]"; the response type's name when the label is empty.
    QString GetTitle() const;

    // ---- the response record ----
    // The record of the current type (for a card, of its kind's class), made
    // with pDefaults (null: the element's defaults) when the element has none
    // of that class yet; a new one takes the element's languages.
    CRespItems* SetResponseItems(CBlockItems* pDefaults = nullptr);
    CRespItems* GetResponseItems() { return SetResponseItems(); }
    const CRespItems& GetResponseItems() const;

    // ---- response cards ----
    // Where the element finds cards; null: the document has none.
    void SetCardSource(CCardSource* pCards) { m_pCards = pCards; }
    // Off: a read keeps the stored type and card name without looking the
    // card up (a rename in progress, when the old name is gone).
    void SetFindCardOnRead(bool bFind) { m_bFindCard = bFind; }
    // Attaches the element's card or, with bAsk, the one the chooser picks;
    // false when no card was attached.
    bool ToCard(bool bAsk);
    // Makes the element a card element of pCard, taking its kind, index and
    // response set (each item's texts go to the element's languages by LCID).
    void AttachCard(const CCardItems* pCard);
    // The auxiliary index of the attached card; 0 without one.
    UINT GetCardIndex() const { return m_nCardIndex; }
    // True while a fallback made on reading without reporting is still what
    // the element holds: writing then keeps the stored type and card name.
    bool HasUnseenFallback() const;

    // Some language (dwLCID 0) or the given one has a question text version of
    // at least nValCount.
    bool NewText(UINT nValCount, DWORD dwLCID) const;
    bool NewAudio(UINT nValCount) const { return m_nAudioVersion >= nValCount; }

    // Fills a built variable: the question text of the current language as
    // plain text without speech commands, the response code, the response
    // record's codes and labels (pick-one records with nCharSet, the others
    // with 1), then the three calculation groups.
    void SetVarMgmt(CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const;

    int m_iVarIndex = -1;
    UINT m_nReserved = 0;
    QString m_strSuffix;
    int m_iIncrement = 1;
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
    CImageItems m_image;
    std::vector<QString> m_arrTransSuffixes; // per language, translated question suffix

private:
    // What a fallback nobody saw replaced.
    struct UnseenFallback
    {
        bool bActive = false;
        int iStoredType = RT_CARD;
        QString strStoredCard;
        int iFallbackType = RT_PICKONE;
        int iStoredStyle = 0; // scale style before the fallback
    };

    CRespItems& Resp() const;
    // The look-up after reading; bReport shows the messages.
    void FindCard(bool bReport);

    // One record per class; only the current one is stored.
    mutable std::array<std::unique_ptr<CRespItems>, RT_COUNT> m_arrResp;
    CCardSource* m_pCards = nullptr;
    bool m_bFindCard = true;
    UINT m_nCardIndex = 0;
    UnseenFallback m_unseen;
};

// The name the element list shows for a response type with no label: "Yes/No
// Response", "Gender Response", "Card %s Response", "Nominal Pick-One
// Response", "Nominal Check-All-That-Apply Response"; empty for the others.
QString ResponseTypeName(int iRespType, const QString& strCard);

// The text with every table placeholder ("&" and L, T or A and two more
// characters: &LBL, &TXT, &ALT) replaced by strCategory; "&&" stays.
QString TablePlaceholders(const QString& strText, const QString& strCategory);
