// The splash window: bitmap and palette, time-out, and hiding at the first key press or click.
#include "interview/ui/Splash.h"

#include "interview/ui/DibHeader.h"
#include "interview/ui/SplashLogic.h"
#include "interview/ui/WindowMessage.h"

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

struct SplashGlobals
{
    bool enabled = false;
    QByteArray bitmap;
    int timeoutMs = CSplash::kDefaultTimeoutMs;
    QPointer<CSplash> current;
    CSplashLogic logic;
};

SplashGlobals& Globals()
{
    static SplashGlobals g;
    return g;
}

// Sees the program's input while a splash window is up (and until the rest of
// the input that hid it has gone by), then takes itself off.
class SplashInputFilter : public QObject
{
public:
    static void Install()
    {
        if (!Instance().m_bInstalled && qApp) {
            qApp->installEventFilter(&Instance());
            Instance().m_bInstalled = true;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const bool swallowed = CSplash::PreTranslateAppMessage(e);
        if (!Globals().current && !Globals().logic.IsPending() && m_bInstalled) {
            qApp->removeEventFilter(this);
            m_bInstalled = false;
        }
        return swallowed;
    }

private:
    static SplashInputFilter& Instance()
    {
        static SplashInputFilter filter;
        return filter;
    }

    bool m_bInstalled = false;
};

} // namespace

void CSplash::EnableSplashScreen(bool bEnable)
{
    Globals().enabled = bEnable;
}

bool CSplash::IsEnabled()
{
    return Globals().enabled;
}

void CSplash::SetBitmapResource(const QByteArray& bitmap)
{
    Globals().bitmap = bitmap;
}

void CSplash::SetTimeout(int nMilliseconds)
{
    Globals().timeoutMs = nMilliseconds > 0 ? nMilliseconds : 0;
}

int CSplash::GetTimeout()
{
    return Globals().timeoutMs;
}

CSplash* CSplash::Current()
{
    return Globals().current.data();
}

bool CSplash::ShowSplashScreen(QWidget* pParent)
{
    if (!Globals().enabled || Globals().current)
        return false;
    auto* splash = new CSplash(pParent);
    if (!splash->Create()) {
        delete splash;
        return false;
    }
    Globals().current = splash;
    SplashInputFilter::Install();
    splash->OnCreate();
    splash->show();
    splash->update();
    return true;
}

bool CSplash::PreTranslateAppMessage(QEvent* e)
{
    SplashGlobals& g = Globals();
    switch (g.logic.Filter(e, g.current && g.current->isVisible())) {
    case CSplashLogic::PassOn:
        return false;
    case CSplashLogic::HideAndSwallow:
        if (g.current)
            g.current->HideSplashScreen();
        break;
    case CSplashLogic::Swallow:
        break;
    }
    // An accepted shortcut check tells the shortcut map the key is taken, so
    // no shortcut fires and the press itself comes (to be swallowed).
    e->accept();
    return true;
}

CSplash::CSplash(QWidget* pParent)
    : QWidget(pParent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_pParentWnd(pParent)
{
    // The main window keeps the activation: keys go where they went before,
    // and the first of them only hides this window.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

CSplash::~CSplash()
{
    if (Globals().current == this)
        Globals().current = nullptr;
}

bool CSplash::Create()
{
    CDibHeader header;
    if (!header.Parse(Globals().bitmap))
        return false;
    m_bitmap = CDibHeader::DecodePicture(Globals().bitmap);
    if (m_bitmap.isNull())
        return false;
    m_bHalftone = header.UsesHalftonePalette();
    m_palette = header.Palette();
    setFixedSize(m_bitmap.size());
    setCursor(Qt::ArrowCursor);
    return true;
}

void CSplash::OnCreate()
{
    // Centred over the parent, or over the screen without one.
    QRect over;
    if (m_pParentWnd)
        over = m_pParentWnd->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isValid())
        move(over.center() - rect().center());

    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CSplash::OnTimer);
    m_pTimer->start(Globals().timeoutMs);
}

void CSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void CSplash::OnTimer()
{
    HideSplashScreen();
}

void CSplash::HideSplashScreen()
{
    if (m_pTimer)
        m_pTimer->stop();
    QWidget* main = CWindowMessage::MainWindowFor(m_pParentWnd);
    if (main == this)
        main = nullptr;
    if (main)
        QCoreApplication::postEvent(main, new CWindowMessage(CWindowMessage::WM_SPLASH_HIDDEN));
    if (Globals().current == this)
        Globals().current = nullptr;
    hide();
    // Deleted once control is back in the event loop: this may run inside the
    // input filter or the timer's own signal.
    deleteLater();
    if (main)
        main->update();
}

QByteArray CSplash::DrawBitmap(QSize size, int nColors, const QString& strName, const QString& strLines)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(40, 80, 160));
    gradient.setColorAt(1, QColor(10, 30, 80));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"), 28, QFont::Bold);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, strName);
    font.setPointSize(12);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, strLines);
    painter.end();
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QImage reduced = indexed;
    if (nColors < 256 || indexed.colorCount() > nColors) {
        // Sixteen colours: the picture's own, taken from a coarse quantisation.
        QList<QRgb> table;
        for (int i = 0; i < nColors; ++i) {
            const int v = i * 255 / (nColors - 1);
            table.append(qRgb(v * 40 / 255, v * 80 / 255 + (i == nColors - 1 ? 175 : 0),
                i == nColors - 1 ? 255 : v * 160 / 255));
        }
        reduced = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    reduced.save(&buffer, "BMP");
    return bytes;
}
