// CAudioRenamer: the survey and rename passes of Tools > Audio Files.
#include "designer/build/AudioRenamer.h"

#include "designer/build/BuildStrings.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Strings.h"

#include <limits>
#include <memory>

namespace {

// Exact, case-sensitive match with the marker: a field holding it is skipped by both Survey and
// RenameOne, so it keeps its marker and never moves the counter.
bool IsNoAudio(const QString& strName)
{
    return strName == QLatin1String(AUDIO_NO_AUDIO);
}

// Any language of a code or check item has a text version of at least n.
template <typename Item> bool AnyItemText(const Item& item, UINT n)
{
    // Stops at the first language that reports newer text; an item with no languages never counts
    // as changed.
    for (size_t i = 0; i < item.m_arrLang.size(); ++i) {
        if (item.NewText(n, static_cast<int>(i)))
            return true;
    }
    return false;
}

// One above the audio version: a text version past it means the text changed
// after the audio was named. The top version cannot be passed.
bool TextAfter(UINT nAudioVersion, const std::function<bool(UINT)>& newText)
{
    if (nAudioVersion == std::numeric_limits<UINT>::max())
        return false;
    return newText(nAudioVersion + 1);
}

} // namespace

bool CAudioRenameOptions::IsValidPrefix(const QString& strPrefix)
{
    // Surrounding spaces are ignored, so " R " passes while "RS", "7" or an all-space string fail;
    // isLetter accepts any Unicode letter, not just ASCII.
    const QString strTrimmed = strPrefix.trimmed();
    return strTrimmed.size() == 1 && strTrimmed.at(0).isLetter();
}

// Example with prefix 'R' and nStart 5: "R20a" reads 20 and returns 21; "R3" returns 5; "r20" and
// "R" alone also return 5 unchanged.
UINT CAudioRenamer::ResetStartingNumber(QChar cPrefix, const QString& strAudio, UINT nStart)
{
    // Only the prefix in its own case counts; it is the duplicate test that
    // ignores case.
    if (strAudio.size() < 2 || strAudio.at(0) != cPrefix)
        return nStart;
    // The leading digits after the prefix; none reads as 0.
    quint64 nNumber = 0;
    for (qsizetype i = 1; i < strAudio.size(); ++i) {
        const QChar c = strAudio.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        nNumber = nNumber * 10 + static_cast<quint64>(c.unicode() - u'0');
        // A number past the counter's range would wrap it: stop at the top.
        if (nNumber >= std::numeric_limits<UINT>::max()) {
            // Using one below the top makes the result below exactly the top value instead of
            // wrapping to 0.
            nNumber = std::numeric_limits<UINT>::max() - 1;
            break;
        }
    }
    // Only raises the counter: surveying R3, R12, R7 from 1 gives 4, then 13, then stays 13, so it
    // ends one above the largest number seen.
    if (nNumber >= nStart)
        return static_cast<UINT>(nNumber) + 1;
    return nStart;
}

void CAudioRenamer::CheckForDuplicate(const QString& strAudio)
{
    // The first sighting stores false and any later one flips it to true; folding case makes "R20"
    // and "r20" one entry.
    const auto [it, bNew] = m_dupMap.emplace(strAudio.toCaseFolded(), false);
    if (!bNew)
        it->second = true;
}

bool CAudioRenamer::DupExists(const QString& strAudio) const
{
    const auto it = m_dupMap.find(strAudio.toCaseFolded());
    return it != m_dupMap.end() && it->second;
}

void CAudioRenamer::ElementFields(CElementItems& items, std::vector<Field>& out)
{
    // The fields point into items and their tests capture it by reference, so they are valid only
    // while items lives; the element's own field always comes first.
    switch (items.GetKind()) {
    case ITEM_DATA: {
        auto& data = static_cast<CDataItems&>(items);
        // Element text is tested in language index 0 only, unlike code and check items, whose
        // tests look at every language.
        out.push_back({ &data.m_strAudio, &data.m_nAudioVersion,
            [&data](UINT n) { return data.NewText(n, 0); }, nullptr });
        // A card element's items are named once, through its card.
        if (data.m_iRespType == RT_CARD)
            return;
        // The response object is cast by m_iRespType alone, so it has to be of the class that type
        // names.
        CRespItems* pResp = data.GetResponseItems();
        switch (data.m_iRespType) {
        case RT_YESNO: {
            auto* pYesNo = static_cast<CRespYesNoItems*>(pResp);
            // These fields have no version and no text rule: with bSpecial they get their fixed
            // word, otherwise only the blank, all or duplicate rules can rename them.
            out.push_back({ &pYesNo->m_strYesAudio, nullptr, {}, AUDIO_SPECIAL_YES });
            out.push_back({ &pYesNo->m_strNoAudio, nullptr, {}, AUDIO_SPECIAL_NO });
            break;
        }
        case RT_GENDER: {
            auto* pGender = static_cast<CRespGenderItems*>(pResp);
            out.push_back({ &pGender->m_strMaleAudio, nullptr, {}, AUDIO_SPECIAL_MALE });
            out.push_back({ &pGender->m_strFemaleAudio, nullptr, {}, AUDIO_SPECIAL_FEMALE });
            break;
        }
        case RT_PICKONE:
            for (CCodeItem& code : static_cast<CRespPickOneItems*>(pResp)->m_arrCodes)
                out.push_back({ &code.m_strAudio, &code.m_nAudioVersion,
                    [&code](UINT n) { return AnyItemText(code, n); }, nullptr });
            break;
        case RT_CHECK:
            for (CCheckItem& item : static_cast<CRespCheckItems*>(pResp)->m_arrItems)
                out.push_back({ &item.m_strAudio, &item.m_nAudioVersion,
                    [&item](UINT n) { return AnyItemText(item, n); }, nullptr });
            break;
        case RT_RANK:
            for (CCheckItem& item : static_cast<CRespRankItems*>(pResp)->m_arrItems)
                out.push_back({ &item.m_strAudio, &item.m_nAudioVersion,
                    [&item](UINT n) { return AnyItemText(item, n); }, nullptr });
            break;
        default:
            break;
        }
        return;
    }
    case ITEM_INFO: {
        auto& info = static_cast<CInfoItems&>(items);
        out.push_back({ &info.m_strAudio, &info.m_nAudioVersion,
            [&info](UINT n) { return info.NewText(n, 0); }, nullptr });
        return;
    }
    case ITEM_EDIT: {
        auto& edit = static_cast<CEditItems&>(items);
        out.push_back({ &edit.m_strAudio, &edit.m_nAudioVersion,
            [&edit](UINT n) { return edit.NewText(n, 0); }, nullptr });
        return;
    }
    default:
        return;
    }
}

void CAudioRenamer::CardFields(CCardItems& card, std::vector<Field>& out)
{
    // A card supplies either its check items or its code items, never both; each of its fields has
    // a version and a text test.
    if (card.HoldsCheckItems()) {
        for (CCheckItem& item : card.m_arrChecks)
            out.push_back({ &item.m_strAudio, &item.m_nAudioVersion,
                [&item](UINT n) { return AnyItemText(item, n); }, nullptr });
    } else {
        for (CCodeItem& code : card.m_arrCodes)
            out.push_back({ &code.m_strAudio, &code.m_nAudioVersion,
                [&code](UINT n) { return AnyItemText(code, n); }, nullptr });
    }
}

void CAudioRenamer::Survey(std::vector<Field>& fields)
{
    // Surveying every field of every row and card before any rename starts the counter above all
    // existing numbers and flags every copy of a duplicate.
    for (const Field& field : fields) {
        // Special names are not numbers: they neither move the counter nor
        // count as duplicates of one another.
        if (field.pszSpecial && m_options.bSpecial)
            continue;
        const QString& strName = *field.pName;
        // Blank names and the marker neither raise the counter nor enter the duplicate map.
        if (strName.isEmpty() || IsNoAudio(strName))
            continue;
        m_nCounter = ResetStartingNumber(m_options.Prefix(), strName, m_nCounter);
        CheckForDuplicate(strName);
    }
}

bool CAudioRenamer::RenameOne(Field& field)
{
    QString& strName = *field.pName;
    if (IsNoAudio(strName))
        return false;
    const bool bAll = m_options.All();
    // With bSpecial the field gets its fixed word in All mode, or when blank under bBlank; no
    // counter number is used, and a field already holding its word is not counted.
    if (field.pszSpecial && m_options.bSpecial) {
        if (!(bAll || (strName.isEmpty() && m_options.bBlank)))
            return false;
        const QString strSpecial = QString::fromLatin1(field.pszSpecial);
        if (strName == strSpecial)
            return false;
        strName = strSpecial;
        ++m_nChanged;
        return true;
    }
    bool bRename = false;
    // Example: once "R20" and "r20" are surveyed, DupExists is true for both, so both get new
    // numbers; the text rule also needs a version and a text test.
    if (strName.isEmpty())
        bRename = bAll || m_options.bBlank;
    else
        bRename = bAll || (m_options.bDuplicates && DupExists(strName))
            || (m_options.bTextChanged && field.pVersion && field.newText
                && TextAfter(*field.pVersion, field.newText));
    if (!bRename)
        return false;
    strName = QString(m_options.Prefix()) + QString::number(m_nCounter);
    // The counter stops at its top value rather than wrapping to 0.
    if (m_nCounter < std::numeric_limits<UINT>::max())
        ++m_nCounter;
    // Stamping the validation count means the text rule fires again only for a text version above
    // this stamp.
    if (field.pVersion)
        *field.pVersion = m_doc.GetValidationCount();
    ++m_nChanged;
    return true;
}

bool CAudioRenamer::Rename(std::vector<Field>& fields)
{
    bool bChanged = false;
    for (Field& field : fields)
        bChanged = RenameOne(field) || bChanged;
    return bChanged;
}

void CAudioRenamer::BadBlock(UINT nRow)
{
    // Progress is closed before the box; the box shows the row one-based while SelectRow gets it
    // zero-based, so row 4 reads as 5.
    m_doc.DoneProgress();
    if (m_pHost) {
        m_pHost->ErrorBox(platform::FormatMessage(buildstr::Get(308), { nRow + 1 }));
        m_pHost->SelectRow(nRow);
    }
}

// A record that did not reach the disk: the names counted so far would
// claim more than the file holds.
CAudioRenamer::Result CAudioRenamer::WriteFailed()
{
    m_doc.DoneProgress();
    if (m_pHost)
        m_pHost->ErrorBox(QString::fromUtf8(VEK_MSG_WRITE_ERROR));
    return Result::WriteFailed;
}

CAudioRenamer::Result CAudioRenamer::Run(const CAudioRenameOptions& options)
{
    m_options = options;
    // Trimming here lets Prefix() return the letter even when it was typed with spaces around it.
    m_options.strPrefix = options.strPrefix.trimmed();
    m_nCounter = 1;
    m_nChanged = 0;
    m_dupMap.clear();

    // The names first: a card that does not read leaves the map while it is
    // asked for.
    std::vector<QString> names;
    for (const auto& entry : m_doc.GetCardMap())
        names.push_back(entry.first);
    std::vector<QString> cards;
    std::vector<std::unique_ptr<CCardItems>> cardRecords;
    for (const QString& strName : names) {
        std::unique_ptr<CCardItems> pItems = m_doc.GetCard(strName);
        // Unreadable and scale cards are left out silently, unlike an unreadable row, which stops
        // the run; cards and cardRecords stay parallel by index.
        if (!pItems || pItems->m_iKind == CARD_SCALE)
            continue;
        cards.push_back(strName);
        cardRecords.push_back(std::move(pItems));
    }

    const UINT nElements = m_doc.GetElementCount();
    // Each row and card is stepped once per pass, so 10 rows and 3 cards give 26 steps.
    m_doc.InitProgress(QString::fromLatin1(AUDIO_PROGRESS_TITLE), QString::fromLatin1(AUDIO_PROGRESS_MESSAGE),
        2 * nElements + 2 * static_cast<UINT>(cards.size()));

    auto isNamed = [this](UINT nRow) {
        const UINT nType = m_doc.GetType(nRow);
        return nType == ITEM_DATA || nType == ITEM_INFO || nType == ITEM_EDIT;
    };

    // Survey.
    for (UINT nRow = 0; nRow < nElements; ++nRow) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            return Result::Cancelled;
        }
        if (!isNamed(nRow))
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        if (!pItems) {
            BadBlock(nRow);
            return Result::Damaged;
        }
        std::vector<Field> fields;
        ElementFields(*pItems, fields);
        Survey(fields);
    }
    for (auto& pCard : cardRecords) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            return Result::Cancelled;
        }
        std::vector<Field> fields;
        CardFields(*pCard, fields);
        Survey(fields);
    }

    // Rename.
    for (UINT nRow = 0; nRow < nElements; ++nRow) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            return Result::Cancelled;
        }
        if (!isNamed(nRow))
            continue;
        // The row is read afresh: the survey's copy was dropped at the end of its iteration.
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        if (!pItems) {
            BadBlock(nRow);
            return Result::Damaged;
        }
        std::vector<Field> fields;
        ElementFields(*pItems, fields);
        // A record whose fields all stay as they were is not written.
        if (!Rename(fields))
            continue;
        m_doc.SetActiveRow(nRow);
        if (!m_doc.WriteElement(pItems.get()))
            return WriteFailed();
    }
    for (size_t i = 0; i < cardRecords.size(); ++i) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            return Result::Cancelled;
        }
        std::vector<Field> fields;
        CardFields(*cardRecords[i], fields);
        if (!Rename(fields))
            continue;
        // Written over the card's own entry: deleting it first would lose the
        // card should the second write fail.
        const auto it = m_doc.GetCardMap().find(cards[i]);
        // A card whose name is no longer in the map is skipped without a write.
        if (it != m_doc.GetCardMap().end()
            && !m_doc.WriteAuxRecord(it->second->GetIndex(), cardRecords[i].get(), true))
            return WriteFailed();
    }

    m_doc.DoneProgress();
    // The count shown is m_nChanged, the number of fields renamed, special ones included.
    if (m_pHost)
        m_pHost->StatusText(platform::FormatMessage(QString::fromLatin1(AUDIO_MSG_CHANGED), { m_nChanged }));
    return Result::Done;
}
