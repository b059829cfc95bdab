// CSplash, the start-up picture of the interview and data-entry programs.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QWidget>

class QTimer;

// A frameless window showing the splash bitmap over the main window until its
// time runs out or the user presses a key or clicks. There is at most one per
// process; the program shells enable it, give it the bitmap and the time.
class CSplash : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 2500;

    static void EnableSplashScreen(bool bEnable);
    static bool IsEnabled();
    // The bitmap file bytes (the shells pass a resource's content).
    static void SetBitmapResource(const QByteArray& bitmap);
    static void SetTimeout(int nMilliseconds);
    static int GetTimeout();
    // The programs' splash picture: the product name and smaller lines under it
    // on a blue ground, in nColors (256 or 16) colours, as bitmap file bytes as
    // a resource would hold them.
    static QByteArray DrawBitmap(QSize size, int nColors, const QString& strName, const QString& strLines);

    // When enabled and none is shown, creates the window over `pParent` and
    // shows it. False when no window was made (disabled, one already shown, or
    // the bitmap is missing or damaged).
    static bool ShowSplashScreen(QWidget* pParent);
    // The window now shown, if any.
    static CSplash* Current();
    // For the program's input: a key press or a left, right or middle click
    // hides a shown splash window and is swallowed (true). Installed on the
    // application while a splash window is up, so shells need not call it.
    static bool PreTranslateAppMessage(QEvent* e);

    // Stops the timer, posts WM_SPLASH_HIDDEN to the main window, closes and
    // deletes this window and updates the main window.
    void HideSplashScreen();

    const QImage& GetBitmap() const { return m_bitmap; }
    // The bitmap's own palette; empty when the halftone palette stands in.
    const QList<QRgb>& GetPalette() const { return m_palette; }
    bool UsesHalftonePalette() const { return m_bHalftone; }

protected:
    explicit CSplash(QWidget* pParent);
    ~CSplash() override;

    // Loads the bitmap and sizes the window to it.
    bool Create();
    // Centres the window and starts the timer.
    void OnCreate();
    void paintEvent(QPaintEvent* e) override;
    void OnTimer();

private:
    QWidget* m_pParentWnd = nullptr;
    QImage m_bitmap;
    QList<QRgb> m_palette;
    bool m_bHalftone = false;
    QTimer* m_pTimer = nullptr;
};
