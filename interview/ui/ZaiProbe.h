// CZaiProbe, the box that shows a question's probe text.
#pragma once

#include "common/ColorRefItem.h"
#include "platform/Types.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QTextEdit;

// Read-only probe text in the probe's colours, at the position the
// interview remembers; OK hands the position the box was left at back.
class CZaiProbe : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23044;
    static constexpr int kMinPoints = 6;

    // strText: a whole RTF (starting "{\rtf") or an RTF body, shown as the question screen shows its text.
    CZaiProbe(const QString& strTitle, const QString& strText, QWidget* pParent = nullptr);

    // The control file's font; shrunk on showing (FitLinePoints).
    void SetProbeFont(const QFont& font);
    void SetColors(COLORREF crText, COLORREF crBack);
    // Placed there only when both are non-negative.
    void SetPosition(int x, int y);
    void GetPosition(int& x, int& y) const;
    QString GetPlainText() const;
    int GetFittedPoints() const { return m_nFitted; }

    // From nStart down, the first size at which a line ("My Notes") is at
    // most a ninth of nBoxHeight; kMinPoints when none is.
    static int FitLinePoints(int nStart, int nBoxHeight, const std::function<int(int)>& lineHeightAt);
    // FitLinePoints for `font` measured with its metrics.
    static int FitFontToBox(const QFont& font, int nBoxHeight);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTextEdit* m_pText = nullptr;
    QFont m_font;
    int m_nFitted = 0;
    int m_x = -1;
    int m_y = -1;
};
