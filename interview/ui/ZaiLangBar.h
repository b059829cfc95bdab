// CZaiLangBar, the input-language tool bar of an input-method answer field: its mode buttons and the
// indicator of the input language.
#pragma once

#include "platform/Types.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <vector>

class CZaiImeEdit;
class QAction;
class QLabel;

class CZaiLangBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CZaiLangBar(QWidget* pParent = nullptr);

    // The buttons for the answer's character set: Shift-JIS (128) has three
    // (alphanumeric, native, katakana), Hangul (129), GB2312 (134) and Big5
    // (136) two. bSmall: the small buttons of a bar beside a low field.
    // Commands go to pEdit.
    void Create(BYTE nCharSet, bool bSmall, CZaiImeEdit* pEdit);

    int ButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    // The command id of button n; 0 when none.
    UINT ButtonId(int n) const;
    QAction* Button(UINT nId) const;
    // Shows nId (40993-40995) pressed; -1 shows none.
    void CheckButton(int nId);
    int CheckedId() const { return m_nChecked; }
    // TB_ENABLEBUTTON for every button.
    void EnableButtons(bool bEnable);
    bool AreButtonsEnabled() const;

    // The input language indicator: QInputMethod::locale() (refreshed when it
    // changes), or a locale set by hand (tests).
    void ShowLocale(const QLocale& locale);
    QString LocaleText() const;
    // The labels of each character set's buttons (there are no bitmaps).
    static std::vector<QString> Labels(BYTE nCharSet);

private:
    void OnInputLocaleChanged();

    std::vector<QAction*> m_Buttons;
    QLabel* m_pLocale = nullptr;
    QPointer<CZaiImeEdit> m_pEdit;
    int m_nChecked = -1;
};
