// CWhExport: the warehouse's Export Interviews without windows: subsets, the interviews exported, each
// format, the report.
#pragma once

#include "common/ExclusionList.h"
#include "platform/Prompt.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CExportData;
class CExportItems;
class CIntDoc;
class CVekVersDict;
class CWhDoc;

// Report message numbers.
inline constexpr int IDS_EXPORT_DONE = 140;
inline constexpr int IDS_EXPORT_NOT_ONE = 343;
inline constexpr int IDS_EXPORT_NOT_MANY = 344;
inline constexpr int IDS_EXPORT_FORMATS = 244;
inline constexpr int IDS_EXPORT_NO_COMMENTS = 358;
inline constexpr int IDS_EXPORT_COMMENTS = 359;
inline constexpr int IDS_EXPORT_TEXT_FAILED = 319;
inline constexpr int IDS_EXPORT_LOG_FAILED = 217;

// An export that would carry no variable: a file of no columns that the
// statistics programs refuse, so none is made.
inline constexpr char MSG_EXPORT_NO_VARIABLES[] = "Cannot create export file:\n\nNo variable of the standard "
                                                  "version is included in the export.  Choose a "
                                                  "subset that includes at least one variable.";

// The profile entry of the folder of the last export.
inline constexpr char EXPORT_PROFILE_SECTION[] = "File Settings";
inline constexpr char EXPORT_PROFILE_DIR[] = "Export Dir";

// What an export did.
struct WhExportResult
{
    bool bDone = false; // the file(s) are in place
    UINT nExported = 0; // interviews written (comments log: interviews with a note)
    UINT nNotExported = 0; // live interviews of other versions, or that did not read
    QString strReport; // the report, or the reason of the failure
};

// Exports the standard version's interviews of a warehouse. The interviews
// exported are, in directory order, those not deleted, of the standard version,
// whose record and every stored value read; each is bound to the standard
// dictionary while it is written, or made into its case from its record alone by a
// writer that can (on the threads that read). One that does not read whole is left
// out and counted with those not exported, never written with its values missing.
//
// No export replaces a file the program has open (the warehouse, its sources,
// the encrypted copies they came from) nor one another program holds locked: an
// export naming one, by any name of that file, is refused before anything is
// written.
class CWhExport
{
public:
    // Makes the writer of a type that follows the export protocol; null when the
    // format is not available.
    using WriterFactory = std::function<std::unique_ptr<CExportData>(
        UINT nType, const CExportItems& items, CVekVersDict& dict)>;

    explicit CWhExport(CWhDoc& doc);

    // The subset list of the save dialog: "<all variables>", "<settings from
    // Dividi Dudodi>", then the standard version's saved subsets.
    QStringList SubsetNames();
    // The list position of a stored choice (-2 all, -1 designer, else a subset
    // index); a subset index past the list gives the designer settings.
    int SubsetPosition(int iStored);
    static int SubsetOfPosition(int nPosition) { return nPosition - 2; }
    // The variables a choice leaves out.
    static bool BuildSubset(CVekVersDict* pDict, int iSubset, CExclusionList& list);

    // Keeps the choices in the warehouse and marks it modified when they, or the
    // settings (as packed before the dialog), changed.
    void StoreChoices(UINT nType, const QString& strPath, int iSubset, const QByteArray& itemsBefore);

    // Writes the export; the result's report says what happened (shown by the caller).
    WhExportResult Export(UINT nType, const QString& strPath, int iSubset);

    // The files besides this warehouse's own that the program has open.
    void SetHeldFiles(const QStringList& paths) { m_heldFiles = paths; }
    // The files an export of type nType to strPath writes (the SAS format
    // library's index, asked for later, aside).
    static QStringList TargetsOf(UINT nType, const QString& strPath);
    // Why an export of type nType to strPath may not write there; empty when it may.
    QString RefusalFor(UINT nType, const QString& strPath) const;

    // Asks where the SAS format library's index goes, offering strDefault; an
    // empty answer cancels the export. Without it the index goes to strDefault.
    using IndexPathAsker = std::function<QString(const QString& strDefault)>;
    void SetIndexPathAsker(IndexPathAsker asker) { m_askIndexPath = std::move(asker); }

    // How the interviews are read when the warehouse's file holds them as the
    // document does: on nThreads threads (1: the writer's own; at most eight; 0:
    // chosen by the interviews' count and the machine's cores, more for a writer
    // that makes its cases on the threads) in runs of nChunk interviews (0: sized
    // by the variables). The output's bytes do not depend on either.
    void SetReading(UINT nThreads, UINT nChunk)
    {
        m_nReadThreads = nThreads;
        m_nReadChunk = nChunk;
    }

    // A format that counts its cases before writing them keeps each case as it
    // counts it: up to nBytes of them are held in memory, and past that they go
    // to a temporary file in strFolder (empty: the output's folder, where their
    // values are going anyway); 0 bytes: nothing is kept, and the interviews are
    // read again for the writing. The output's bytes do not depend on either.
    void SetKeptCases(qsizetype nBytes, const QString& strFolder = {})
    {
        m_nKeptPiece = nBytes;
        m_strKeptFolder = strFolder;
    }

    // The SAS transport export's progress: called on this thread after each run of
    // cases is written, with the interviews written so far and the number there are
    // to write. False cancels the export: nothing is put in place, and there is no
    // report.
    using Progress = std::function<bool(UINT nDone, UINT nTotal)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    // Adds writers of the protocol formats beyond SAS XML.
    void SetWriterFactory(WriterFactory factory) { m_factory = std::move(factory); }

    // The code page the one-byte formats convert the standard version's texts to:
    // that of the version's character set; 0 (none) when its platform word says
    // its texts are Unicode (bit 0x4000).
    static int ExportCodePage(const CVekVersDict& dict);

    // The report text of a finished export of type nType to strPath.
    static QString ReportText(UINT nType, const QString& strPath, UINT nExported, UINT nNotExported);

private:
    // The files an export must not replace: this warehouse's own and those set.
    QStringList HeldFiles() const;
    // Why one of the targets may not be written; empty when none is refused.
    QString RefusedTarget(const QStringList& targets) const;
    // Calls fn for each interview exported, bound to the dictionary; stops when
    // fn returns false (and returns false). Counts the interviews not exported.
    bool ForEachInterview(CVekVersDict& dict, UINT& nNotExported, const std::function<bool()>& fn);
    // How a writer that makes its cases from an interview's record alone takes
    // them: a maker for each thread that reads, runs of cases taken in order.
    struct CaseRuns;
    // Calls runs' take for each run of the cases of the interviews exported, in
    // order, made by the writer's makers on the threads that read; stops when
    // take returns false (and returns false). Counts the interviews not exported.
    bool ForEachCaseRun(CVekVersDict& dict, UINT& nNotExported, const CaseRuns& runs);
    // The interviews of the standard version not deleted: as many cases as the
    // export writes when every one of them reads.
    UINT ExpectedInterviews() const;
    // ForEachInterview, or ForEachCaseRun with pRuns, through reader, a document
    // of its own reading the warehouse's file at strPath beside it, with further
    // readers on threads of their own.
    bool ForEachInterviewRead(const QString& strPath, CIntDoc& reader, CVekVersDict& dict, UINT& nNotExported,
        const std::function<bool()>& fn, const CaseRuns* pRuns = nullptr);
    // A reader beside the document of the standard version nStd of nSlots
    // variables, and the file it reads (strPath); null when the export may not
    // read beside the document.
    std::unique_ptr<CIntDoc> SideReader(UINT nStd, UINT nSlots, QString& strPath) const;
    // The file a reader beside the document may read the standard version nStd
    // from; empty when what the file holds is not what the document holds.
    QString SideReadPath(UINT nStd) const;
    // A reader of strPath by the document's directory whose version nStd has
    // nSlots variables; null when it does not open as the document read it.
    std::unique_ptr<CIntDoc> OpenSideReader(const QString& strPath, UINT nStd, UINT nSlots) const;

    WhExportResult ExportText(CVekVersDict& dict, const CExclusionList& list, const QString& strPath);
    WhExportResult ExportComments(CVekVersDict& dict, const QString& strPath);
    WhExportResult ExportProtocol(
        UINT nType, CVekVersDict& dict, const CExclusionList& list, const QString& strPath);

    CWhDoc& m_doc;
    WriterFactory m_factory;
    IndexPathAsker m_askIndexPath;
    Progress m_progress;
    QStringList m_heldFiles;
    UINT m_nReadThreads = 0;
    UINT m_nReadChunk = 0;
    // The cases of 100,000 interviews of 50 variables take some 56 MB.
    qsizetype m_nKeptPiece = qsizetype { 256 } << 20;
    QString m_strKeptFolder;
};
