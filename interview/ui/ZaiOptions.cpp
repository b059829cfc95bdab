// CZaiOptions: the probe setting.
#include "interview/ui/ZaiOptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

// The check box starts ticked for any nonzero nProbeSetting; Ok and Cancel only close the box, so
// the caller reads GetProbeSetting after exec returns.
CZaiOptions::CZaiOptions(int nProbeSetting, QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("ZaiOptions"));
    setWindowTitle(tr("Options"));
    auto* pLayout = new QVBoxLayout(this);
    m_pProbe = new QCheckBox(tr("Disable automatic display of probe"), this);
    m_pProbe->setObjectName(QStringLiteral("23339"));
    m_pProbe->setChecked(nProbeSetting != 0);
    pLayout->addWidget(m_pProbe);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

int CZaiOptions::GetProbeSetting() const
{
    // The result is always 0 or 1, whatever nonzero value the box was opened with, so an opening
    // value of 5 comes back as 1 if left ticked.
    return m_pProbe->isChecked() ? 1 : 0;
}
