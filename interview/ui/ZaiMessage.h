// CZaiMessage, the interview's message box for edit-check and range messages.
#pragma once

#include "common/ColorRefItem.h"
#include "platform/Types.h"

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTextEdit;

// The box shows a rich text in the largest font that fits, and is placed
// centred across the screen at y = 60 so it never hides the question's top.
// exec() gives QDialog::Accepted for OK ("Use Anyway") and Rejected for
// Cancel ("Try Again").
class CZaiMessage : public QDialog
{
    Q_OBJECT

public:
    // The three layouts: text and OK; picture and OK; picture, "Try Again"
    // (Cancel) and "Use Anyway" (OK).
    static constexpr UINT IDD_TEXT = 23056;
    static constexpr UINT IDD_PICTURE = 23057;
    static constexpr UINT IDD_TRY_AGAIN = 23058;
    static constexpr int kDefaultPoints = 18;
    static constexpr int kMinPoints = 6;
    static constexpr int kTopY = 60;

    explicit CZaiMessage(UINT nTemplate = IDD_TEXT, QWidget* pParent = nullptr);

    // A whole RTF (starting "{\rtf") or an RTF body as item records store
    // it, shown as the question screen shows its text; fills are the caller's.
    void SetMessage(const QString& strText);
    // The font description; its point size is where fitting starts.
    void SetMessageFont(const QFont& font);
    void SetColors(COLORREF crText, COLORREF crBack);
    // An empty label keeps the layout's own.
    void SetLabels(const QString& strOk, const QString& strCancel);

    UINT GetTemplate() const { return m_nTemplate; }
    QString GetPlainText() const;
    int GetFittedPoints() const { return m_nFitted; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    // From nStart down to kMinPoints, the first size whose text height
    // (heightAt) is not above nBoxHeight; kMinPoints when none fits.
    static int FitPoints(int nStart, int nBoxHeight, const std::function<int(int)>& heightAt);
    // Top-left corner of a box of `size` centred across `screen` at y = 60.
    static QPoint Placement(const QRect& screen, const QSize& size);
    // Enter ends the box with OK only when the OK button has the focus.
    static bool EnterMeansOk(bool bOkHasFocus) { return bOkHasFocus; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FitFont();

    UINT m_nTemplate;
    QTextEdit* m_pText = nullptr;
    QLabel* m_pPicture = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QFont m_font;
    QString m_strText;
    int m_nFitted = kDefaultPoints;
};
