// TransferRecord and CSavedResponse: what one questionnaire carries into the next when an edit item launches
// it.
#pragma once

#include "common/VekValue.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <vector>

// The request the loop posts to the main window (ZAI_MSG_TRANSFER).
struct TransferRecord
{
    int nValue = 0; // the edit item's option field
    QString strDestination; // the control file to start
    std::vector<UINT> variables; // indices of the variables to carry
};

class CVekVar;

// Saved-response tags.
inline constexpr int SAVED_TAG_ID1 = 0;
inline constexpr int SAVED_TAG_ID2 = 1;
inline constexpr int SAVED_TAG_SHARED = 2; // third identifier and shared variables
inline constexpr int SAVED_TAG_TRANSFER = 3; // a variable of the edit item's list

// One carried answer.
class CSavedResponse : public IVekSavedResponse
{
public:
    struct Part
    {
        LONG lValue = 0;
        QString strDisp;
        LONG lMin = 0;
        LONG lMax = 0;
    };

    WORD GetFlags() const override { return m_wFlags; }
    QString GetDisp() const override { return m_strDisp; }
    LONG GetMin() const override { return m_lMin; }
    LONG GetMax() const override { return m_lMax; }
    int GetPartCount() const override { return m_nParts; }
    LONG GetPartValue(int nPart) const override;
    QString GetPartDisp(int nPart) const override;

    int m_nTag = SAVED_TAG_TRANSFER;
    int m_nType = 0;
    int m_nParts = 0;
    WORD m_wFlags = 0;
    QString m_strName;
    QString m_strDisp;
    std::array<Part, 3> m_Parts;
    LONG m_lMin = 0;
    LONG m_lMax = 0;
};

// Response type codes a carried answer is matched by.
inline constexpr int SAVED_TYPE_NUMBER = 9;
inline constexpr int SAVED_TYPE_TEXT = 11;
// A saved response holds at most this many parts.
inline constexpr int SAVED_MAX_PARTS = 3;

// The type code an answer is carried and matched under: the variable's
// response code, except that an automatic variable, whose code field holds its
// automatic kind rather than a response type, counts as a number (elapsed time,
// numeric calculation) or as a text (every other kind), so that it never
// collides with a question's response type of the same number.
int SavedTypeCode(const CVekVar& var);
