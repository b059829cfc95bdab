// CZaiPassword, the end-of-interview password box, and CZaiPrivate, its masked field.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

// The masked field ("*" for every character). It reports input-language
// changes so the box's language indicator follows them.
class CZaiPrivate : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int IDC_FIELD = 23071;
    explicit CZaiPrivate(QWidget* pParent = nullptr);
    // Clears the field; the text it held is overwritten first where we own a copy.
    void Wipe();

signals:
    void languageChanged(const QLocale& locale);
};

// The exit password kept in the control file is compared in constant time
// and never shown; the typed text is wiped once checked.
class CZaiPassword : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23070;
    // Message the "Open Keyboard" button posts to the question screen.
    static constexpr int WM_OPEN_TOUCH_KEYBOARD = 0x7C12;

    // bUserAsked: the end was asked by the interviewer, so Cancel may close the box.
    CZaiPassword(const QString& strExpected, bool bUserAsked, QWidget* pParent = nullptr);
    ~CZaiPassword() override;

    // "Open Keyboard" shows only when a touch keyboard is available; pressing it
    // posts WM_OPEN_TOUCH_KEYBOARD to pScreen and focuses the field.
    void SetTouchKeyboard(bool bAvailable, QWidget* pScreen = nullptr);

    bool IsCancelAllowed() const { return m_bUserAsked; }
    // The abbreviated name the language indicator shows.
    QString GetLanguageText() const;
    CZaiPrivate* Field() const { return m_pField; }
    QPushButton* KeyboardButton() const { return m_pKeyboard; }

    // Equal texts, compared without an early exit that would tell how much matched.
    static bool PasswordMatches(const QString& strTyped, const QString& strExpected);
    // "ENU", "DEU", ...: the abbreviation of the locale's language, or its
    // language code in capitals when the table has no row.
    static QString LanguageAbbreviation(const QLocale& locale);

public slots:
    void accept() override;
    void reject() override;

signals:
    // Cancel closed the box after the input language was changed meanwhile:
    // the frame restores the one in force at opening.
    void restoreKeyboard(const QLocale& locale);

private:
    void SetLanguage(const QLocale& locale);

    QString m_strExpected;
    bool m_bUserAsked;
    CZaiPrivate* m_pField = nullptr;
    QLabel* m_pLanguage = nullptr;
    QPushButton* m_pKeyboard = nullptr;
    QPointer<QWidget> m_pScreen;
    QLocale m_openLocale;
    QLocale m_currentLocale;
};
