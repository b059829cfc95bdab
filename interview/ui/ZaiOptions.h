// CZaiOptions, the interview program's options box.
#pragma once

#include <QDialog>

class QCheckBox;

// One setting: whether the probe is shown on its own when a question opens.
class CZaiOptions : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23338;

    explicit CZaiOptions(int nProbeSetting, QWidget* pParent = nullptr);
    // 1: "Disable automatic display of probe" checked.
    int GetProbeSetting() const;
    QCheckBox* ProbeCheck() const { return m_pProbe; }

private:
    QCheckBox* m_pProbe = nullptr;
};
