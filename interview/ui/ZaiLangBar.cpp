// The input-language tool bar of an input-method answer field.
#include "interview/ui/ZaiLangBar.h"

#include "interview/ui/ZaiTextEdit.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>

CZaiLangBar::CZaiLangBar(QWidget* pParent)
    : QToolBar(pParent)
{
    // The bar is fixed beside its field and cannot float or be dragged.
    setFloatable(false);
    setMovable(false);
    m_pLocale = new QLabel(this);
    // Keeps the locale label current whenever the input method's locale changes.
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this,
        &CZaiLangBar::OnInputLocaleChanged);
}

std::vector<QString> CZaiLangBar::Labels(BYTE nCharSet)
{
    // Alphanumeric, then the native characters (and katakana for Japanese).
    switch (nCharSet) {
    // Each listed character set puts "A" first, so button 0 is the alphanumeric mode. An unlisted
    // set gives no buttons, and Create then adds only the locale label.
    case 128:
        return { QStringLiteral("A"), QStringLiteral("\u3042"), QStringLiteral("\u30AB") };
    case 129:
        return { QStringLiteral("A"), QStringLiteral("\uD55C") };
    case 134:
        return { QStringLiteral("A"), QStringLiteral("\u4E2D") };
    case 136:
        return { QStringLiteral("A"), QStringLiteral("\u4E2D") };
    default:
        return {};
    }
}

void CZaiLangBar::Create(BYTE nCharSet, bool bSmall, CZaiImeEdit* pEdit)
{
    // Stored before the early return, so a repeat call points the existing buttons at the new
    // edit; the lambda reads m_pEdit when triggered.
    m_pEdit = pEdit;
    if (!m_Buttons.empty())
        return; // a bar is made once
    const int nIcon = bSmall ? 12 : 20;
    setIconSize(QSize(nIcon, nIcon));
    const std::vector<QString> labels = Labels(nCharSet);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Ids run consecutively from ZAI_IME_ALPHANUMERIC, so button i has id base + i.
        const UINT nId = ZAI_IME_ALPHANUMERIC + static_cast<UINT>(i);
        QAction* pAction = addAction(labels[i]);
        pAction->setCheckable(true);
        pAction->setData(nId);
        connect(pAction, &QAction::triggered, this, [this, nId] {
            if (m_pEdit)
                m_pEdit->OnModeCommand(nId);
        });
        m_Buttons.push_back(pAction);
    }
    addWidget(m_pLocale);
    ShowLocale(QGuiApplication::inputMethod()->locale());
    adjustSize();
}

UINT CZaiLangBar::ButtonId(int n) const
{
    // Returns 0 for an index outside the bar.
    if (n < 0 || n >= ButtonCount())
        return 0;
    return m_Buttons[static_cast<std::size_t>(n)]->data().toUInt();
}

QAction* CZaiLangBar::Button(UINT nId) const
{
    for (QAction* pAction : m_Buttons) {
        // Returns the first button carrying that id, or null.
        if (pAction->data().toUInt() == nId)
            return pAction;
    }
    return nullptr;
}

void CZaiLangBar::CheckButton(int nId)
{
    // A negative id, or one not on the bar, unchecks every button and leaves m_nChecked at -1.
    m_nChecked = -1;
    for (QAction* pAction : m_Buttons) {
        const bool bOn = nId >= 0 && pAction->data().toUInt() == static_cast<UINT>(nId);
        pAction->setChecked(bOn);
        if (bOn)
            m_nChecked = nId;
    }
}

void CZaiLangBar::EnableButtons(bool bEnable)
{
    for (QAction* pAction : m_Buttons)
        pAction->setEnabled(bEnable);
}

bool CZaiLangBar::AreButtonsEnabled() const
{
    for (QAction* pAction : m_Buttons) {
        if (!pAction->isEnabled())
            return false;
    }
    // A bar with no buttons reports them as not enabled.
    return !m_Buttons.empty();
}

void CZaiLangBar::ShowLocale(const QLocale& locale)
{
    // The label shows the BCP 47 name, and the tooltip the language's native name.
    m_pLocale->setText(locale.bcp47Name());
    m_pLocale->setToolTip(locale.nativeLanguageName());
}

QString CZaiLangBar::LocaleText() const
{
    return m_pLocale->text();
}

void CZaiLangBar::OnInputLocaleChanged()
{
    ShowLocale(QGuiApplication::inputMethod()->locale());
}
