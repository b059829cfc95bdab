// A long specification of mixed elements for the output goldens and the designer benchmarks: blocks of
// sections, questions of every response type, skips, a table, an edit check, an information screen and a
// calculation, repeated with numbered names until the element count is reached.
#pragma once

#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/Parser.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"

#include <QDate>

namespace buildtest {

// Compiles strText into a new expression with the designer's parser, as arithmetic when bMath is
// set and as a condition otherwise. A parse failure is recorded as a test failure, but the
// expression is still returned. Unlike StoredCondition, it leaves m_ElemNums as the default
// expression has it.
inline CExpr MixedExpr(const QString& strText, bool bMath)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    const bool bOk = bMath ? parser.ParseMath(strText) : parser.ParseLogical(strText);
    EXPECT_TRUE(bOk) << strText.toStdString();
    return expr;
}

// Each language's text differs, so a product that picks the wrong one shows.
inline void SetPerLanguage(const CArrLCIDs& langs, std::vector<QString>& texts, const QString& strText)
{
    // Text slot i gets the LCID of language i in decimal after it. For English, 0x0409, the text
    // "AGE0?" becomes "AGE0? [1033]". Slots beyond the record's language count get "[0]".
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = strText
            + QStringLiteral(" [%1]").arg(
                i < static_cast<size_t>(langs.GetSize()) ? langs.GetAt(static_cast<int>(i)) : 0);
}

// Gives the record every language of the document, the current one selected.
inline void AllLanguages(CVekDoc& doc, CElementItems& items)
{
    for (const DWORD dwLCID : doc.GetLanguages())
        items.Process(dwLCID);
    // Processed again after the loop so that the document's current language is the last one
    // processed, not whichever language the list happens to end on.
    items.Process(doc.GetLCID());
}

// Fills spec with nElements elements (the subject question first), every text
// in every language of the document. With bFaults, some blocks carry mistakes
// validation reports: a duplicate variable, a condition on an unknown
// variable, a missing question text and a branch past the end.
inline void MakeMixedSpec(SpecFile& spec, UINT nElements, bool bFaults = false)
{
    CVekDoc& doc = spec.Doc();
    // Works like SpecFile::Data, but first spreads the record over all of the document's languages
    // so every text can differ by language. It also gives rank questions three items, coded 1 to 3
    // and reading "Thing 1" to "Thing 3".
    const auto question
        = [&](const QString& strName, int iType, const std::function<void(CDataItems&)>& edit = {}) {
              spec.Add(ITEM_DATA, [&](CElementItems& items) {
                  auto& data = static_cast<CDataItems&>(items);
                  data.m_strVarName = strName;
                  data.m_iRespType = iType;
                  data.GetResponseItems();
                  AllLanguages(doc, data);
                  SetPerLanguage(data.m_arrLCIDs, data.m_arrTexts, strName + QLatin1Char('?'));
                  CRespItems* pResp = data.GetResponseItems();
                  if (auto* pYn = dynamic_cast<CRespYesNoItems*>(pResp))
                      for (auto& texts : pYn->m_arrTexts)
                          texts = { QStringLiteral("Yes"), QStringLiteral("No") };
                  if (auto* pG = dynamic_cast<CRespGenderItems*>(pResp))
                      for (auto& texts : pG->m_arrTexts)
                          texts = { QStringLiteral("Male"), QStringLiteral("Female") };
                  if (auto* pRank = dynamic_cast<CRespRankItems*>(pResp)) {
                      pRank->m_arrItems.clear();
                      for (int i = 1; i <= 3; ++i) {
                          CCheckItem item;
                          item.m_iCode = i;
                          item.SetLanguageCount(pRank->m_arrLCIDs.GetSize());
                          for (CCheckItem::Lang& lang : item.m_arrLang)
                              lang.strDescription = lang.strButton = QStringLiteral("Thing %1").arg(i);
                          pRank->m_arrItems.push_back(item);
                      }
                  }
                  if (edit)
                      edit(data);
              });
          };
    // The subject question comes first, under the SUBJECT name that SpecFile stores as the subject
    // variable option.
    question(QStringLiteral("SUBJECT"), RT_NUMBER);
    UINT nBlock = 0;
    // Every element is guarded, so the specification stops at exactly nElements, even partway
    // through a block. With nElements 5: SUBJECT, the section and AGE0 make 3; EMP0 passes the
    // branch test because 3 + 2 <= 5; JOB0 makes 5, and the loop ends.
    const auto room = [&] { return doc.GetElementCount() < nElements; };
    while (room()) {
        const QString b = QString::number(nBlock);
        // Blocks 1, 5, 9 and so on carry the faults. All other blocks are valid.
        const bool bFaulty = bFaults && nBlock % 4 == 1;
        // Appends the block number to a stem, so block 0 yields AGE0 and block 12 yields AGE12,
        // and names are unique across blocks.
        const auto name = [&](const char* stem) { return QString::fromLatin1(stem) + b; };
        // A branch needs an element after it to land on.
        const auto roomForBranch = [&] { return doc.GetElementCount() + 2 <= nElements; };
        if (room())
            spec.Add(ITEM_SECTION, [&](CElementItems& items) {
                auto& sect = static_cast<CSectItems&>(items);
                AllLanguages(doc, sect);
                SetPerLanguage(sect.m_arrLCIDs, sect.m_arrHeadings, QStringLiteral("Part ") + b);
            });
        if (room())
            question(name("AGE"), RT_NUMBER, [&](CDataItems& data) {
                auto* pNumber = static_cast<CRespNumberItems*>(data.GetResponseItems());
                pNumber->m_nDigits = 3;
                pNumber->m_lMin = 0;
                pNumber->m_lMax = 120;
                data.m_strLabel = QStringLiteral("Age {years} of ") + b;
                SetPerLanguage(data.m_arrLCIDs, data.m_arrTexts,
                    QStringLiteral("How old are you, round ") + b + QLatin1Char('?'));
            });
        if (roomForBranch())
            question(name("EMP"), RT_YESNO, [&](CDataItems& data) {
                auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
                pYn->m_nYes = 1;
                pYn->m_nNo = 2;
                pYn->m_branchNo.iMode = BRANCH_SKIP;
                // In a faulty block, No skips 100000 elements, far past the end of any
                // specification made here. Otherwise it skips just the one element that
                // roomForBranch reserved.
                pYn->m_branchNo.nCount = bFaulty ? 100000 : 1;
            });
        if (room())
            question(name("JOB"), RT_PICKONE, [&](CDataItems& data) {
                SetPickOneCodes(data,
                    { QStringLiteral("Farmer ") + b, QStringLiteral("Teacher"), QStringLiteral("Nurse"),
                        QStringLiteral("Other \\ {none}") });
            });
        if (room())
            question(name("SEX"), RT_GENDER);
        if (room())
            question(name("FRUIT"), RT_CHECK, [&](CDataItems& data) {
                SetCheckItems(data, QStringLiteral("Fruit ") + b + QLatin1Char(' '), QStringLiteral("ABCD"));
            });
        if (room())
            question(name("BIRTH"), RT_DATE, [&](CDataItems& data) {
                auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
                // Dates are stored as day counts from 30 December 1899, so the earliest allowed
                // date, 1 January 1900, is stored as 2.
                pDate->m_lEarliest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(1900, 1, 1)));
                pDate->m_lLatest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2020, 12, 31)));
            });
        if (room())
            question(name("WAKE"), RT_TIME);
        if (room())
            question(name("YEARS"), RT_SPAN);
        if (room())
            question(name("INC"), RT_MONEY);
        if (room())
            question(name("RATE"), RT_SCALE);
        if (room())
            question(name("NAME"), RT_TEXT, [&](CDataItems& data) {
                // Only the last language's question text is emptied, so a faulty block with one
                // language has no text at all.
                if (bFaulty)
                    data.m_arrTexts.back().clear();
            });
        if (room())
            question(name("PHONE"), RT_PATTERN);
        if (room())
            question(name("ORDER"), RT_RANK);
        if (roomForBranch())
            spec.Add(ITEM_SKIP, [&](CElementItems& items) {
                auto& skip = static_cast<CSkipItems&>(items);
                // In a faulty block the condition names NOSUCH, a variable no element defines.
                skip.m_exprCondition = MixedExpr(
                    (bFaulty ? QStringLiteral("NOSUCH") : name("AGE")) + QStringLiteral(" < 18"), false);
                skip.m_iBranchMode = BRANCH_SKIP;
                skip.m_nBranchCount = 1;
            });
        if (room())
            question(bFaulty ? name("AGE") : name("KIDS"), RT_NUMBER);
        if (room())
            spec.Add(ITEM_INFO, [&](CElementItems& items) {
                auto& info = static_cast<CInfoItems&>(items);
                AllLanguages(doc, info);
                SetPerLanguage(info.m_arrLCIDs, info.m_arrTexts,
                    QStringLiteral("Thank you, &[") + name("AGE") + QLatin1Char(']'));
            });
        // The table and its single row question must both fit. If there is room for only one of
        // them, the table is left out rather than added without its row.
        if (doc.GetElementCount() + 2 <= nElements) {
            const UINT nTable = spec.Add(ITEM_TABLE, [&](CElementItems& items) {
                auto& table = static_cast<CTableItems&>(items);
                AllLanguages(doc, table);
                table.m_wSequence = CTableItems::SEQ_COLUMN_FIRST;
                table.m_arrItems.resize(2);
                // Two categories, with suffixes A and B, each holding its own label and text in
                // every language.
                for (size_t i = 0; i < 2; ++i) {
                    CTableItem& item = table.m_arrItems[i];
                    item.Init(table.m_arrLCIDs.GetSize());
                    item.m_chSuffix = QLatin1Char(static_cast<char>('A' + i));
                    for (CTableItem::Lang& lang : item.m_arrLang) {
                        lang.strLabel = QStringLiteral("Label ") + item.m_chSuffix;
                        lang.strText = QStringLiteral("item ") + item.m_chSuffix;
                    }
                }
            });
            // The row question is added straight after the table, so it is the one row that
            // SetTableRange covers below.
            question(name("T") + QStringLiteral("&C"), RT_NUMBER, [&](CDataItems& data) {
                data.m_strSuffix = QStringLiteral("&C");
                SetPerLanguage(data.m_arrLCIDs, data.m_arrTexts, QStringLiteral("Rate &TXT"));
            });
            // Set only after the row exists, as SpecFile::Table requires; a range of 1 spans just
            // the question above.
            spec.SetTableRange(nTable, 1);
        }
        if (room())
            spec.Add(ITEM_EDIT, [&](CElementItems& items) {
                auto& edit = static_cast<CEditItems&>(items);
                AllLanguages(doc, edit);
                // The check refers to the block's AGE question, so validation resolves it against
                // a variable defined earlier in the same block.
                edit.m_exprCondition = MixedExpr(name("AGE") + QStringLiteral(" > 100"), false);
                edit.m_iBranchMode = 3;
                edit.m_nBranchCount = 1;
                SetPerLanguage(edit.m_arrLCIDs, edit.m_arrMessages, QStringLiteral("Nobody is that old."));
            });
        if (room())
            spec.Add(ITEM_AUTO, [&](CElementItems& items) {
                auto& a = static_cast<CAutoItems&>(items);
                AllLanguages(doc, a);
                a.m_strVarName = name("DBL");
                a.m_iAutoKind = 7;
                a.m_strCalc = name("AGE") + QStringLiteral(" * 2");
                // The calculation's text and its compiled form come from the same string, so both
                // hold the same formula. In a faulty block, AGE is defined twice.
                a.m_exprCalc = MixedExpr(a.m_strCalc, true);
            });
        // Moves to the next number, so the next block's names and texts differ from this block's.
        ++nBlock;
    }
}

} // namespace buildtest
