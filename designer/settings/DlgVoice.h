// CDlgVoice, "Text to Speech Voice": the name of a voice the Audio page's list does not offer.
#pragma once

#include <QDialog>

class QLineEdit;

class CDlgVoice : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgVoice(QWidget* pParent = nullptr);
    QString GetName() const;
    QLineEdit* NameEdit() const { return m_pName; }

public slots:
    // An empty name gives 23360 and the focus goes back to the field.
    void accept() override;

private:
    QLineEdit* m_pName;
};
