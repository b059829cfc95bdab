/*
 * Writes a small data-entry control file. It creates a new CZecDoc and stores the global items
 * (special-answer labels and keys, one font) as the global aux block. It then adds KET_VAR_COUNT
 * variables to the dictionary and defines them by index, and sets passwords when either word is
 * given. Next it appends one packed data record per question, in dictionary order. Finally it
 * writes the dictionary and saves. Any failing step stops the run with false.
 */
#include "tools/make_sample/SampleKet.h"

#include "common/Block.h"
#include "common/RichFontInfo.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"

#include <QDateTime>

namespace sample {

namespace {

// The numeric bits are ORed into both the type and the flags, so bits already set are kept. The
// variable is returned so that callers can add codes to it.
CVekVar* Numeric(CVekVersDict& dict, unsigned n, const char* name, const char* text2, LONG lMin, LONG lMax)
{
    CVekVar* p = dict.GetVarInfo(n);
    p->m_strName = QString::fromLatin1(name);
    p->m_strText2 = QString::fromLatin1(text2);
    p->m_iType |= VARTYPE_NUMERIC;
    p->m_dwFlags |= VARFLAG_NUMERIC;
    p->m_lMin = lMin;
    p->m_lMax = lMax;
    return p;
}

void DefineVariables(CVekVersDict& dict)
{
    Numeric(dict, KET_ID, "ID", "1", 1, 999);
    CVekVar* p = Numeric(dict, KET_SEX, "SEX", "2", 1, 2);
    // Codes and labels run in parallel. "Don't know" is index 2 with code 8, and "Refused" is
    // index 3 with code 9. Each of their ranges is a single value, 8..8 and 9..9.
    p->m_Codes = { 1, 2, 8, 9 };
    p->m_Labels = { QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Don't know"),
        QStringLiteral("Refused") };
    p->m_indexDK = 2;
    p->m_indexRef = 3;
    p->m_iCodeDK = 8;
    p->m_iCodeRef = 9;
    p->m_lMinDK = p->m_lMaxDK = 8;
    p->m_lMinRef = p->m_lMaxRef = 9;
    Numeric(dict, KET_AGE, "AGE", "3", 1, 100);
    p = Numeric(dict, KET_SMOKE, "SMOKE", "4", 1, 2);
    p->m_Codes = { 1, 2 };
    p->m_Labels = { QStringLiteral("Yes"), QStringLiteral("No") };
    p->m_indexZero = 1; // "No" chooses the jump over the number smoked
    Numeric(dict, KET_CIGS, "CIGS", "5", 0, 99);
    // The flags are assigned rather than ORed, so NAME carries only the text flag.
    p = dict.GetVarInfo(KET_NAME);
    p->m_strName = QStringLiteral("NAME");
    p->m_strText2 = QStringLiteral("6");
    p->m_dwFlags = VARFLAG_TEXT;
    // The site identifier is variable index 0, KET_ID.
    dict.m_iSiteID = static_cast<int>(KET_ID);
}

// Every question gets ZEC_FLAG_CHECKS_AFTER added to the flags it is given. nMaxChars is the keyed
// width, for example 3 for IDs up to 999.
CZecDataItems Question(unsigned nVar, const char* text, WORD wFlags, UINT nMaxChars)
{
    CZecDataItems items;
    items.m_nVarIndex = static_cast<int>(nVar);
    items.m_strQuestion = QString::fromUtf8(text);
    items.m_wFlags = wFlags | ZEC_FLAG_CHECKS_AFTER;
    items.m_nMaxChars = nMaxChars;
    return items;
}

} // namespace

bool WriteSampleKetFile(const QString& strPath, const SampleKetPasswords& passwords)
{
    CZecDoc doc;
    // The creation time is a fixed value rather than the clock's, so the header does not change
    // with the time of the run.
    if (!doc.CreateNewDocument(strPath,
            { QStringLiteral("SAMPLE.VEK"), QDateTime::fromSecsSinceEpoch(1760000000, Qt::UTC), 2048 },
            0x0409, 0))
        return false;
    CZecGlobalItems global;
    global.m_strDontKnow = QStringLiteral("Don't know");
    global.m_strRefuse = QStringLiteral("Refused");
    global.m_strNotApplicable = QStringLiteral("Not applicable");
    // Each special action gets its own key, from 2 to 6.
    global.m_nDontKnowKey = 2;
    global.m_nRefuseKey = 3;
    global.m_nNotApplicableKey = 4;
    global.m_nCodeListKey = 5;
    global.m_nCheckMarkKey = 6;
    global.m_bMissingInNonIds = 1;
    global.m_bShowVerifyMessage = 1;
    CRichFontInfo font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.m_lSize = 20;
    global.m_FontTable.Add(font);
    CBlock globalBlock;
    if (!global.PackData(&globalBlock) || !doc.PutAuxValues(ZEC_AUX_GLOBAL, &globalBlock))
        return false;

    doc.InitMgmtDict(0);
    // The management dictionary is initialized first. Variables are then appended one at a time so
    // that DefineVariables can find each one by index.
    for (unsigned i = 0; i < KET_VAR_COUNT; ++i)
        if (!doc.GetDict().AddVar())
            return false;
    DefineVariables(doc.GetDict());
    // The password bit is set in the version only when at least one word is non-empty. Each word
    // is passed as raw bytes, with its length cast to WORD.
    if (!passwords.readWord.isEmpty() || !passwords.updateWord.isEmpty()) {
        CVekVersDict& dict = doc.GetDict();
        dict.m_Version.wPlatform |= QPLATFORM_PASSWORD;
        if (!dict.m_Password.Initialize(reinterpret_cast<const BYTE*>(passwords.readWord.constData()),
                static_cast<WORD>(passwords.readWord.size()),
                reinterpret_cast<const BYTE*>(passwords.updateWord.constData()),
                static_cast<WORD>(passwords.updateWord.size()), 0))
            return false;
    }

    std::vector<CZecDataItems> rows;
    rows.push_back(Question(KET_ID, "Site identifier", 0, 3));
    // The code list offers only 1 and 2. The don't-know and refused codes come in through the
    // specials flag.
    CZecDataItems sex = Question(KET_SEX, "Sex of the respondent", ZEC_FLAG_SPECIALS | ZEC_FLAG_CODE_LIST, 1);
    sex.AddCode(1, QStringLiteral("Male"), 0);
    sex.AddCode(2, QStringLiteral("Female"), 0);
    rows.push_back(sex);
    rows.push_back(Question(KET_AGE, "Age in years", 0, 3));
    CZecDataItems smoke = Question(KET_SMOKE, "Does the respondent smoke?", ZEC_FLAG_CODE_LIST, 1);
    smoke.AddCode(1, QStringLiteral("Yes"), 0);
    smoke.AddCode(2, QStringLiteral("No"), 0);
    // Code 2, "No", is the answer that takes the jump past CIGS.
    smoke.m_nNext[ZEC_NEXT_CODE] = 2;
    rows.push_back(smoke);
    rows.push_back(Question(KET_CIGS, "Cigarettes a day", 0, 2));
    rows.push_back(Question(KET_NAME, "Interviewer's name", ZEC_FLAG_UPPER_CASE, 20));
    for (CZecDataItems& items : rows) {
        CBlock block;
        if (!items.PackData(&block) || !doc.PutNextRecord(ZEC_KIND_DATA, &block))
            return false;
    }
    // The dictionary is written before the document is saved. If the write fails, no save is
    // attempted.
    return doc.WriteDict() && doc.SaveDocument();
}

} // namespace sample
