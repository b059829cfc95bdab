// CBindingPage: loading, checking and saving a page's bound controls in order.
#include "designer/settings/BindingPage.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CBindingPage::CBindingPage(const QString& strTitle, QWidget* pParent)
    : QWidget(pParent)
    , m_strTitle(strTitle)
    , m_pForm(new QFormLayout(this))
{
}

QButtonGroup* CBindingPage::AddRadioRow(const QString& strCaption, const QStringList& choices, int nFirstId)
{
    auto* pBox = new QGroupBox(strCaption, this);
    auto* pLayout = new QVBoxLayout(pBox);
    auto* pGroup = new QButtonGroup(pBox);
    for (int i = 0; i < choices.size(); ++i) {
        auto* pRadio = new QRadioButton(choices[i], pBox);
        // Ids count up from nFirstId, so nFirstId 1 with three choices gives ids 1, 2 and 3.
        pGroup->addButton(pRadio, nFirstId + i);
        pLayout->addWidget(pRadio);
    }
    m_pForm->addRow(pBox);
    return pGroup;
}

void CBindingPage::Load()
{
    // Bindings load in the order they were added.
    for (Binding& b : m_bindings)
        b.load();
}

bool CBindingPage::Validate()
{
    for (Binding& b : m_bindings) {
        // Bindings without a check are skipped, and the first failing check stops the loop, so
        // later controls are not checked.
        if (b.valid && !b.valid()) {
            // A check bound to the page itself spans several controls and focuses the one it refused.
            if (b.pWidget != this)
                b.pWidget->setFocus();
            return false;
        }
    }
    return true;
}

void CBindingPage::Save()
{
    // Every save step runs without checking anything itself; Validate is a separate call.
    for (Binding& b : m_bindings)
        b.save();
}

void CBindingPage::AddBinding(
    QWidget* pWidget, std::function<void()> load, std::function<bool()> valid, std::function<void()> save)
{
    m_bindings.push_back({ pWidget, std::move(load), std::move(valid), std::move(save) });
}
