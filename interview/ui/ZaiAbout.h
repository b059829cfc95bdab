// CZaiAbout, the About box of the suite's programs.
#pragma once

#include <QDialog>

// Product name, version and maker. The focus goes back to the window that had
// it once the box closes.
class CZaiAbout : public QDialog
{
    Q_OBJECT

public:
    // nTemplate: 191 in mur, 100 in elm, 150 in the designer; kept to tell
    // the boxes apart. Without a product name the interview program's texts show.
    explicit CZaiAbout(int nTemplate, QWidget* pParent = nullptr, const QString& strProduct = {},
        const QString& strDescription = {});

    int GetTemplate() const { return m_nTemplate; }
    // Shows the box modally and gives the focus back.
    int DoModal();

private:
    int m_nTemplate;
};
