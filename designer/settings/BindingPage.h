// A page of an option sheet made of bindings: each control with how it loads
// from its record, checks what was typed and saves back.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QFormLayout;

class CBindingPage : public QWidget
{
    Q_OBJECT
public:
    CBindingPage(const QString& strTitle, QWidget* pParent = nullptr);

    const QString& GetTitle() const { return m_strTitle; }
    virtual void Load();
    // False with the message already shown and the focus on the refused control.
    virtual bool Validate();
    virtual void Save();

    // A control and its three steps; valid may be empty.
    void AddBinding(QWidget* pWidget, std::function<void()> load, std::function<bool()> valid,
        std::function<void()> save);
    // The last control added, for naming it.
    QWidget* LastControl() const { return m_bindings.empty() ? nullptr : m_bindings.back().pWidget; }
    QFormLayout* Form() const { return m_pForm; }
    // A framed group of radio buttons, one per choice with its index as id, added as
    // a row of the form; the frame is the group's parent. Nothing is bound.
    // The radios' ids count from nFirstId, the value the first choice stands for.
    QButtonGroup* AddRadioRow(const QString& strCaption, const QStringList& choices, int nFirstId = 0);

protected:
    struct Binding
    {
        QWidget* pWidget;
        std::function<void()> load;
        std::function<bool()> valid;
        std::function<void()> save;
    };
    std::vector<Binding> m_bindings;

private:
    QString m_strTitle;
    QFormLayout* m_pForm;
};
