// The warehouse compaction copy, the background save's signals to the list window, and the seams tests use.
#pragma once

#include "platform/Types.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CWhDoc;
namespace platform {
class File;
}

// The messages the background save posts to the interview list, keeping their numbers.
inline constexpr int WH_MSG_COPY_STEP = 1124; // one more item copied: step the progress
inline constexpr int WH_MSG_COPY_DONE = 1125; // finished; the result is in the document

// The list window owns one, connects to Message and hands it to CWhDoc::BackgroundCopy.
// The worker emits from its own thread, so a receiver living on the GUI thread gets the
// messages queued, in order, and the worker never waits for the window.
class CWhCopySignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Post(int nMessage) { emit Message(nMessage); }

signals:
    void Message(int nMessage);
};

// 236 "Save procedure complete.", 237 "... cancelled.", 238 "... terminated due to I/O error."
// for a save result (WH_SAVE_DONE, WH_SAVE_CANCELLED, WH_SAVE_IOERROR).
QString WhSaveResultText(int nResult);

// The millisecond clock of the progress display; tests install their own.
using WhClock = std::function<std::int64_t()>;
// Installs a clock (an empty function restores the steady clock) and returns the previous one.
WhClock SetWhProgressClock(WhClock clock);
std::int64_t WhProgressNow();

// Opens the temporary file a compaction writes. The default opens it read-write and
// exclusive; tests wrap it to fail or stop the process at a chosen write.
using WhTempOpener = std::function<std::unique_ptr<platform::File>(const QString& path)>;
WhTempOpener SetWhTempOpener(WhTempOpener opener);
std::unique_ptr<platform::File> WhOpenTemp(const QString& path);

// Copies a warehouse's live content into an empty file: the file header, every version
// that has a block and a dictionary (renumbered in order), every interview that reads
// (renumbered in order, directory fields kept; deleted ones left out on request), the corrections log with
// its record numbers unless it is being discarded, the directories and the trailer with the document's own
// warehouse options. The source file is only read. Interview records that were copied are bound to the new
// file afterwards, so the caller reloads the document whatever the result.
class CWhCompactor
{
public:
    struct Options
    {
        bool bDiscardLog = false;
        // Deleted interviews stay out; their correction records become records of the
        // standard version (else the first version kept).
        bool bDropDeleted = false;
        // Steps the log records too (the background save does).
        bool bStepLog = false;
        // Called before each version, interview and (with bStepLog) log record; false cancels.
        std::function<bool()> step;
    };

    explicit CWhCompactor(CWhDoc& doc)
        : m_doc(doc)
    {
    }

    // How many times the step is called.
    UINT StepCount(bool bStepLog) const;
    // 1 done (the file is complete and flushed), 0 cancelled, -1 failed.
    int Copy(std::unique_ptr<platform::File> pTarget, const Options& options);

    // Old index to new, -1 for dropped; filled by Copy.
    const std::vector<int>& VersionMap() const { return m_versMap; }
    const std::vector<int>& InterviewMap() const { return m_intMap; }

private:
    class Target;
    int CopyVersions(Target& target, const Options& options);
    int CopyInterviews(Target& target, const Options& options);
    int CopyLog(Target& target, const Options& options);

    CWhDoc& m_doc;
    std::vector<int> m_versMap;
    std::vector<int> m_intMap;
    std::vector<bool> m_bDropped;
};
