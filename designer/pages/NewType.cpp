// The "New Element" dialog.
#include "designer/pages/NewType.h"

#include "designer/pages/PageRules.h"
#include "interview/ui/WindowMessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A double click on a choice chooses it and closes the dialog.
class CDoubleClickFilter : public QObject
{
public:
    CDoubleClickFilter(QDialog* pDialog, QAbstractButton* pButton)
        : QObject(pButton)
        , m_pDialog(pDialog)
        , m_pButton(pButton)
    {
    }

protected:
    // The filter belongs to its button, so it is deleted with it. The button is checked before
    // accept so that GetIndex reads the choice that was double-clicked. Returning true keeps the
    // double click from reaching the button itself.
    bool eventFilter(QObject* pWatched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_pButton->setChecked(true);
            m_pDialog->accept();
            return true;
        }
        return QObject::eventFilter(pWatched, e);
    }

private:
    QDialog* m_pDialog;
    QAbstractButton* m_pButton;
};

} // namespace

CNewType::CNewType(QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("151"));
    setWindowTitle(QStringLiteral("New Element"));
    auto* pLayout = new QVBoxLayout(this);
    m_pGroup = new QButtonGroup(this);
    const char* const kNames[] = { "&Data", "&Information", "&Skip Instruction", "&Edit Element", "&Marker",
        "Section &Header", "&Format", "&Table", "&Automatic Variable", "&Comments", "&Report" };
    int i = 0;
    // Ids follow the array's order from 0, and each object name is the label without its '&', for
    // example "Section Header".
    for (const char* pszName : kNames) {
        auto* pRadio = new QRadioButton(QString::fromLatin1(pszName), this);
        pRadio->setObjectName(QString::fromLatin1(pszName).remove(QLatin1Char('&')));
        pRadio->installEventFilter(new CDoubleClickFilter(this, pRadio));
        m_pGroup->addButton(pRadio, i++);
        pLayout->addWidget(pRadio);
    }
    auto* pButtons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The main window's OnHelp is called by name and queued, so it runs from the event loop after
    // this handler. Nothing happens when there is no main window.
    connect(pButtons, &QDialogButtonBox::helpRequested, this, [this] {
        if (QWidget* pMain = CWindowMessage::MainWindowFor(this))
            QMetaObject::invokeMethod(pMain, "OnHelp", Qt::QueuedConnection, Q_ARG(int, HELP_CONTEXT));
    });
    // The first choice starts checked, so the dialog always has a selection.
    m_pGroup->button(0)->setChecked(true);
    m_pGroup->button(0)->setFocus();
}

int CNewType::GetIndex() const
{
    // Without a checked button, checkedId returns -1, and the first choice is used.
    return std::max(0, m_pGroup->checkedId());
}

void CNewType::SetIndex(int iIndex)
{
    // An index with no button is ignored and the current choice stays.
    if (QAbstractButton* p = m_pGroup->button(iIndex))
        p->setChecked(true);
}

UINT CNewType::GetKind() const
{
    return NewTypeKind(GetIndex());
}

// The dialog lives on the stack for this call only. Cancel and Escape both give 0.
UINT AskNewType(QWidget* pParent)
{
    CNewType dialog(pParent);
    return dialog.exec() == QDialog::Accepted ? dialog.GetKind() : 0;
}
