// The About box of the interview programs.
#include "interview/ui/ZaiAbout.h"

#include "common/VersionText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

CZaiAbout::CZaiAbout(
    int nTemplate, QWidget* pParent, const QString& strProduct, const QString& strDescription)
    : QDialog(pParent)
    , m_nTemplate(nTemplate)
{
    setWindowTitle(QStringLiteral("About Vek"));
    auto* pLayout = new QVBoxLayout(this);
    const QString strName
        = strProduct.isEmpty() ? QStringLiteral("Vek Computer Assisted Personal Interview") : strProduct;
    // The name is HTML-escaped because it goes inside a <b> rich-text label.
    auto* pName = new QLabel(QStringLiteral("<b>%1</b>").arg(strName.toHtmlEscaped()), this);
    // The object names let the labels be looked up with findChild.
    pName->setObjectName(QStringLiteral("product"));
    auto* pVersion = new QLabel(QStringLiteral("Version %1").arg(GetProgramVersionText()), this);
    pVersion->setObjectName(QStringLiteral("version"));
    const QString strText = strDescription.isEmpty()
        ? QStringLiteral("Runs interviews from Vek control files and keeps the answers in their data files.")
        : strDescription;
    // The maker's name follows the description on a line of its own.
    auto* pText = new QLabel(strText + QStringLiteral("\nBrenlow Research"), this);
    pLayout->addWidget(pName);
    pLayout->addWidget(pVersion);
    pLayout->addWidget(pText);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
}

int CZaiAbout::DoModal()
{
    // The focus widget is held in a QPointer: if it is destroyed while the box is open, no focus
    // is restored.
    const QPointer<QWidget> pFocus = QApplication::focusWidget();
    // exec runs a nested event loop until the box closes; pressing OK gives QDialog::Accepted.
    const int nResult = exec();
    if (pFocus)
        pFocus->setFocus();
    return nResult;
}
