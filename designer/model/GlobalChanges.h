// Tools > Global Changes: the standardizing operations that set groups of an element's settings back to the
// option defaults, and the pass over the rows that applies the chosen groups.
#pragma once

#include "platform/Types.h"

#include <QString>

class CDataItems;
class CEditItems;
class CInfoItems;
class COptsItems;
class CVekDoc;

// The groups of the "Global Changes" dialog, in the order their operations run.
enum GlobalChange : DWORD {
    GLOBAL_VARNAME = 0x1,
    GLOBAL_INTERRUPT = 0x2,
    GLOBAL_BRANCH = 0x4,
    GLOBAL_STYLE = 0x8,
    GLOBAL_CALCS = 0x10,
    GLOBAL_STDS = 0x20,
    GLOBAL_BUTTONS = 0x40,
    GLOBAL_SPECS = 0x80,
    GLOBAL_DATE = 0x100,
    GLOBAL_TIME = 0x200,
    GLOBAL_TEST = 0x400,
    GLOBAL_ALL = 0x7FF,
};

inline constexpr char GLOBAL_PROGRESS_TITLE[] = "Standardizing";
inline constexpr char GLOBAL_PROGRESS_MESSAGE[] = "Applying Global Changes";
inline constexpr char GLOBAL_UPDATED[] = "%u elements were updated";

// Each operation copies its group of defaults from the options into the
// record and returns true when a field changed; a record already at the
// defaults, or without a response record of the kind concerned, stays as it is.
bool StdVarName(CDataItems& data, const COptsItems& opts);
bool StdInterrupt(CDataItems& data, const COptsItems& opts);
bool StdInterrupt(CInfoItems& info, const COptsItems& opts);
bool StdInterrupt(CEditItems& edit, const COptsItems& opts);
bool StdBranch(CDataItems& data, const COptsItems& opts);
// The style word's upper 24 bits; the low byte (the indent) stays.
bool StdStyle(CDataItems& data, const COptsItems& opts);
bool StdCalcs(CDataItems& data, const COptsItems& opts);
bool StdStds(CDataItems& data, const COptsItems& opts);
// Only when the element's current language is the options' current language.
bool StdButtons(CDataItems& data, const COptsItems& opts);
// The special codes' allowed switches and values; a number, money or time
// span record's width only grows.
bool StdSpecs(CDataItems& data, const COptsItems& opts);
bool StdDate(CDataItems& data, const COptsItems& opts);
bool StdTime(CDataItems& data, const COptsItems& opts);
bool StdTest(CDataItems& data, const COptsItems& opts);

// Runs the chosen operations on one data element in the order of the bits;
// true when any of them changed something.
bool StandardizeData(CDataItems& data, COptsItems& opts, DWORD dwChanges, DWORD dwLCID);

// What the pass needs from the window: the damaged-element box and the row it
// selects. The default does nothing (tests, scripted use).
class CGlobalChangeHost
{
public:
    virtual ~CGlobalChangeHost() = default;
    virtual void BadBlock(UINT nRow) { (void)nRow; }
};

// The pass over every row but the end row.
class CGlobalChanger
{
public:
    enum class Result { Done, Cancelled, BadBlock, WriteFailed };

    CGlobalChanger(CVekDoc& doc, CGlobalChangeHost* pHost = nullptr)
        : m_doc(doc)
        , m_pHost(pHost)
    {
    }
    // Rows already rewritten when a row fails or the progress is cancelled stay rewritten.
    Result Run(DWORD dwChanges);
    UINT GetUpdated() const { return m_nUpdated; }
    // The status-bar text of the count.
    QString UpdatedText() const;

private:
    CVekDoc& m_doc;
    CGlobalChangeHost* m_pHost;
    UINT m_nUpdated = 0;
};
