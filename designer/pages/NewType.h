// The "New Element" dialog: the kind of element the row list inserts.
#pragma once

#include "platform/Types.h"

#include <QDialog>

class QButtonGroup;

class CNewType : public QDialog
{
    Q_OBJECT

public:
    explicit CNewType(QWidget* pParent = nullptr);
    // The chosen kind (index + 1).
    UINT GetKind() const;
    int GetIndex() const;
    void SetIndex(int iIndex);

    static constexpr int HELP_CONTEXT = 1152;

private:
    QButtonGroup* m_pGroup;
};

// Runs the dialog: the kind chosen, 0 when cancelled.
UINT AskNewType(QWidget* pParent);
