// CHistoryItems, an annotation the user adds to the specification's change history.
#pragma once

#include "common/BlockItems.h"
#include "platform/Types.h"

#include <QString>

class CVekDoc;

inline constexpr UINT HISTORY_ANNOTATION_ENTRY = 12;
inline constexpr UINT IDS_ANNOTATION_ADDED = 516;
inline constexpr char VEK_MSG_ANNOTATION_ADDED[] = "Annotation was added to Change History.";

// Stored form (version 1): string user name; string annotation text. The title
// is not stored in the record: it is the change-history entry's title.
class CHistoryItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;
    CHistoryItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    const QString& GetTitle() const { return m_strTitle; }

    QString m_strTitle;
    QString m_strUser;
    QString m_strAnnotation;
};

// Whether Tools > Change History may add an annotation: the document keeps its
// change history and the element list is the active view.
bool CanAnnotate(CVekDoc& doc, bool bListActive);
// Appends the annotation to the change history and says so; false (nothing
// said) when it could not be written.
bool AddAnnotation(CVekDoc& doc, CHistoryItems& items);
