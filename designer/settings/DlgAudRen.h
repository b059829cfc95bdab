// CDlgAudRen, the "Audio File Renaming" dialog of Tools > Audio Files.
#pragma once

#include "designer/build/AudioRenamer.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CDlgAudRen : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgAudRen(QWidget* pParent = nullptr);

    void SetOptions(const CAudioRenameOptions& options);
    CAudioRenameOptions GetOptions() const;

    QLineEdit* PrefixEdit() const { return m_pPrefix; }
    QRadioButton* SomeRadio() const { return m_pSome; }
    QRadioButton* AllRadio() const { return m_pAll; }
    QCheckBox* BlankCheck() const { return m_pBlank; }
    QCheckBox* DuplicateCheck() const { return m_pDuplicates; }
    QCheckBox* TextCheck() const { return m_pText; }
    QCheckBox* SpecialCheck() const { return m_pSpecial; }

public slots:
    // A prefix that is not one letter gives 336 and keeps the dialog open.
    void accept() override;

private slots:
    void OnBnClickedAllType();
    void OnBnClickedSomeType();

private:
    QLineEdit* m_pPrefix;
    QRadioButton* m_pSome;
    QRadioButton* m_pAll;
    QCheckBox* m_pBlank;
    QCheckBox* m_pDuplicates;
    QCheckBox* m_pText;
    QCheckBox* m_pSpecial;
};
