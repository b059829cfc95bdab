// CBuildAI, the interview control-file build (CAPI into a .MUR, ACASI into a .ELM) with its audio script and
// the image and linked-documents lists.
#pragma once

#include "designer/build/BuildRows.h"
#include "platform/Types.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CAudioScript;
class CBlock;
class CBlockItems;
class CBuildAIItems;
class CBuildHost;
class CDataItems;
class CElementItems;
class CFormatItems;
class CRespItems;
class CTransItems;
class CVekDoc;
class CVekVar;
class CZicDataItems;
class CZicDoc;
class CZicFormatItems;
class CBuildList;

// Build modes of the interview build.
inline constexpr UINT BUILD_MODE_CAPI = 3;
inline constexpr UINT BUILD_MODE_ACASI = 4;

// What a preview changes in the build: only the rows up to nLastRow produce
// items, so every branch beyond them lands after the last item; the author's
// markup on the selected rows; the preview date as a date's "today" bound.
struct CBuildAIPreview
{
    UINT nFirstRow = 0;
    UINT nLastRow = 0;
    bool bAppendName = false;
    bool bAppendInfoId = false;
    bool bAppendEditId = false;
    QDate previewDate; // null: the interview's own date
    // The question items of the whole questionnaire, given those the preview's
    // rows produce (the progress count).
    std::function<UINT(UINT nSoFar)> maxElems;
};

// One build of the open specification. Every file it makes (control file,
// audio script, lists) is written beside its target and put in place only
// when the control file saved; a build that fails or is cancelled leaves
// every earlier product as it was.
class CBuildAI
{
public:
    CBuildAI(CVekDoc& doc, CBuildHost& host);
    ~CBuildAI();
    CBuildAI(const CBuildAI&) = delete;
    CBuildAI& operator=(const CBuildAI&) = delete;

    // Build > CAPI Application (3, 5, "MUR") and Build > ACASI Application (4,
    // 6, "ELM"): the gate, the save dialog, the build, the offers to open
    // what it made. True when the control file was built.
    bool BuildAI(UINT nMode, UINT nOptionEntry, const QString& strExt);

    // The build itself into strPath with build options whose language is
    // selected; the caller has passed the gate. True when the control file
    // was built.
    bool BuildFile(const QString& strPath, UINT nMode, CBuildAIItems& opts);
    // The preview's build into strPath: the rows 0 .. preview.nLastRow, with
    // the preview's global record and no audio script, image or document list.
    bool BuildPreviewFile(
        const QString& strPath, UINT nMode, CBuildAIItems& opts, const CBuildAIPreview& preview);

    // The question items the first pass counts for the data elements of the
    // rows from nFromRow on (the interview's date and time variables and
    // elements of another mode count none).
    static UINT CountQuestionItems(CVekDoc& doc, const CBuildRows& rows, UINT nMode, UINT nFromRow);

    // ---- names ----
    // The language's abbreviation cut to two letters, the second in lower case.
    static QString LanguageTag(DWORD dwLCID);
    // "CAPI" or "ACASI".
    static QString ModeName(UINT nMode);
    // Title + " " + tag + " " + mode name.
    static QString DefaultFileTitle(const QString& strTitle, const QString& strTag, UINT nMode);
    // The title up to its first blank, + tag when shorter than 7, + 'P' (CAPI)
    // or 'S' (ACASI) when then shorter than 8.
    static QString DefaultShortName(const QString& strTitle, const QString& strTag, UINT nMode);
    // The specification's title (its properties, else the file title).
    QString SpecTitle() const;

    // ---- what the last build made (tests, tools) ----
    const CBuildRows& Rows() const { return m_rows; }
    QString ControlPath() const { return m_strPath; }
    QString ScriptPath() const { return m_strScriptPath; }
    QString ImageListPath() const { return m_strImageListPath; }
    QString LinkListPath() const { return m_strLinkListPath; }
    // Pictures stored, in number order (file names; standard ones as "#base").
    const QStringList& Pictures() const { return m_pictures; }
    UINT ItemCount() const { return m_rows.ItemCount(); }
    // Audio files the script found missing or changed.
    UINT MissingAudio() const { return m_nMissingAudio; }

private:
    struct Step;
    struct PassState;

    bool Gate(UINT nMode, UINT nOptionEntry, const QString& strExt, CBuildAIItems*& pOpts, QString& strPath);
    bool Fail(UINT nMsgId, const QString& strArg = QString());
    bool Progress();
    bool Build(const QString& strPath, UINT nMode, CBuildAIItems& opts);
    // Whether a visit produces items: in a preview only the rows up to its last.
    bool InBuild(size_t iStep) const;
    // Branch distances, clamped to the end of a preview.
    int Branch(size_t iStep, int nCount) const;
    // The author's markup after a selected row's text: the name shown, not spoken.
    QString AppendShown(size_t iStep, const QString& strRich, const QString& strName, bool bOn) const;

    bool FillDictionary(CZicDoc& zic);
    bool FirstPass(CZicDoc& zic);
    bool SecondPass(CZicDoc& zic);
    bool PutGlobal(CZicDoc& zic);
    bool Finish(CZicDoc& zic);

    // First pass helpers.
    UINT CountItems(size_t iStep, CElementItems& items, CZicDoc& zic, bool& bOk);
    // Whether a data element produces a question in this build.
    bool AsksQuestion(const CBuildStep& step, const CDataItems& data) const;
    // The standard yes/no and gender pictures at their fixed numbers, before the first pass.
    bool StoreStandardPictures(CZicDoc& zic);
    QString PictureFolder() const;
    bool StorePictures(CDataItems& data, CZicDoc& zic);
    int PictureNumber(const QString& strKey) const;
    bool StorePicture(
        CZicDoc& zic, const QString& strFolder, const QString& strName, UINT nDefaultBase, bool bMustStore);

    // Second pass.
    bool WriteStep(size_t iStep, CElementItems& items, CZicDoc& zic);
    bool WriteData(size_t iStep, CDataItems& data, CZicDoc& zic);
    bool WriteRecord(CZicDoc& zic, UINT nKind, CBlockItems& record);
    int ElementNext(size_t iStep, int iMode, UINT nCount, const QString& strMarker) const;
    int BranchOf(size_t iStep, int iMode, UINT nCount, const QString& strMarker) const;
    QString QuestionText(size_t iStep, const CDataItems& data, const QString& strRich) const;
    QString Subs(size_t iStep, const QString& strText) const;
    bool FillResponse(size_t iStep, CDataItems& data, CZicDataItems& item, CVekVar* pVar, int nNext);
    void WriteKeypadParts(
        size_t iStep, CDataItems& data, CZicDataItems& item, CZicDoc& zic, int nBranch, bool& bOk);
    void AppendTip(CZicDataItems& item, UINT nTextId) const;
    bool WriteFormat(CZicDoc& zic, const CFormatItems& format, bool bAfterImages, bool bInTable);
    std::unique_ptr<CZicFormatItems> GlobalFormat() const;

    // Audio script and lists.
    void OpenScript();
    // The validation count of the language's last ACASI build (0: none yet).
    UINT ScriptVersion() const;
    void ScriptLine(const QString& strAudio, UINT nVersion, bool bNewText, const QString& strText);
    void ScriptResponses(CRespItems& resp);
    // A card element of a CAPI build whose card is a physical one: an
    // instruction to hand the card precedes its question.
    bool HandsCard(const CDataItems& data) const;
    // The items of every response card, cards in name order.
    void ScriptCards();
    void ImageLine(const QString& strQuestion, const QString& strFile);
    void LinkLine(const QString& strItemID, const QString& strLink);
    bool OpenList(std::unique_ptr<CBuildList>& pList, UINT nNameId, UINT nHeadId, QString& strPath);

    QString Trans(UINT nId) const;
    // Gives a data or automatic element the variable validation made for its row.
    void BindVariable(UINT nRow, CElementItems& items) const;

    CVekDoc& m_doc;
    CBuildHost& m_host;
    CBuildRows m_rows;
    std::vector<int> m_rowVars;
    UINT m_nMode = BUILD_MODE_CAPI;
    DWORD m_dwLCID = 0;
    UINT m_nCharSet = 0;
    QString m_strTag;
    QString m_strPath;
    CBuildAIItems* m_pOpts = nullptr;
    CTransItems* m_pTrans = nullptr;
    QStringList m_pictures; // picture number -> key
    QMap<QString, int> m_pictureMap; // key -> number (-1: could not be stored)
    UINT m_nQuestion = 0;
    // Items already written for the current row before the one being built.
    int m_nItemOffset = 0;
    std::vector<std::unique_ptr<CBlock>> m_rememberedFormat;
    QString m_strSectionPrefix;
    UINT m_nLastImageRow = 0;
    bool m_bAnyImage = false;
    bool m_bAnyLink = false;
    std::vector<bool> m_tableHasFormat; // per row: a table holding a format
    std::unique_ptr<CZicFormatItems> m_pFormat; // the remembered format
    bool m_bFormatRemembered = false;
    UINT m_nQuestionItems = 0; // question records the second pass wrote
    std::unique_ptr<CAudioScript> m_pScript;
    std::unique_ptr<CBuildList> m_pImageList;
    std::unique_ptr<CBuildList> m_pLinkList;
    QString m_strScriptPath;
    QString m_strImageListPath;
    QString m_strLinkListPath;
    UINT m_nScriptLines = 0;
    UINT m_nMissingAudio = 0;
    bool m_bCancelled = false;
    const CBuildAIPreview* m_pPreview = nullptr;
    // Question records the first pass counted: the global record is written
    // before the second pass, so its progress count comes from here.
    UINT m_nFirstPassQuestions = 0;
};
