// CZaiPickInt: row building, column widths, "Show All" and the encrypted-files mode.
#include "interview/ui/ZaiPickInt.h"

#include "platform/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kListMinWidth = 480;
constexpr UINT IDS_COL_IDS = 18983;
constexpr UINT IDS_COL_STATUS = 18984;
constexpr UINT IDS_COL_STARTED = 18985;
constexpr UINT IDS_COL_ENDED = 18986;
constexpr UINT IDS_TIME_SAMPLE = 18987;
constexpr UINT IDS_COMPLETED = 18979;
constexpr UINT IDS_INCOMPLETE = 18980;
constexpr UINT IDS_RESUMED_LATER = 18981;
constexpr UINT IDS_CAPTION_ALL = 23106;
constexpr UINT IDS_CAPTION_ENCRYPTED = 23402;

QString Text(UINT nId, const char* def)
{
    const QString str = platform::Strings::Get(nId);
    return str.isEmpty() ? QString::fromUtf8(def) : str;
}

} // namespace

CZaiPickInt::CZaiPickInt(QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("ZaiPickInt"));
    setWindowTitle(tr("Pending Interviews"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("23065"));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setMinimumSize(kListMinWidth, 220);
    pLayout->addWidget(m_pList, 1);
    auto* pButtons = new QHBoxLayout;
    m_pShowAll = new QPushButton(tr("Show All"), this);
    m_pShowAll->setObjectName(QStringLiteral("23066"));
    m_pShowAll->setAutoDefault(false);
    pButtons->addWidget(m_pShowAll);
    pButtons->addStretch(1);
    auto* pOk = new QPushButton(tr("OK"), this);
    pOk->setObjectName(QStringLiteral("IDOK"));
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    pCancel->setAutoDefault(false);
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
    connect(pOk, &QPushButton::clicked, this, &CZaiPickInt::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pShowAll, &QPushButton::clicked, this, &CZaiPickInt::OnShowAll);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CZaiPickInt::accept);
}

// Resets the encrypted copies and the Show All state, so a dialog used before in encrypted-files
// mode gets its Started column back and hides completed interviews again. With bNoCompleted the
// button is disabled while m_bShowAll stays false, so completed interviews cannot be shown at all.
void CZaiPickInt::SetInterviews(const std::vector<ArnPriorInterview>& interviews, bool bNoCompleted)
{
    m_interviews = interviews;
    m_copies.clear();
    m_bEncrypted = false;
    m_bShowAll = false;
    m_pShowAll->setEnabled(!bNoCompleted);
    Fill();
}

// Every copy is listed at once, so Show All counts as already on and its button is disabled;
// OnShowAll also returns early in this mode.
void CZaiPickInt::SetEncryptedCopies(const std::vector<CPriorEncCopy>& copies)
{
    m_copies = copies;
    m_interviews.clear();
    m_bEncrypted = true;
    m_bShowAll = true;
    m_pShowAll->setEnabled(false);
    setWindowTitle(Text(IDS_CAPTION_ENCRYPTED, "Encrypted Files"));
    Fill();
}

// Hidden is tested before completed, so an interview with both bits never appears, even with
// bShowAll. Completed wins over incomplete for the status text, and an interview with neither bit
// gets an empty status cell. nData is the interview number, which accept hands back through
// GetChosen.
std::vector<ZaiPickRow> CZaiPickInt::BuildRows(
    const std::vector<ArnPriorInterview>& interviews, bool bShowAll)
{
    std::vector<ZaiPickRow> rows;
    for (const ArnPriorInterview& interview : interviews) {
        if (interview.nStatus & STATUS_HIDDEN)
            continue;
        const bool bCompleted = (interview.nStatus & STATUS_COMPLETED) != 0;
        if (bCompleted && !bShowAll)
            continue;
        ZaiPickRow row;
        row.strIds = interview.strIds;
        if (bCompleted)
            row.strStatus = Text(IDS_COMPLETED, "Completed");
        else if (interview.nStatus & STATUS_INCOMPLETE)
            row.strStatus = Text(IDS_INCOMPLETE, "Incomplete");
        row.strStarted = TimeText(interview.dwStartTime);
        row.strEnded = TimeText(interview.dwEndTime);
        row.nData = static_cast<int>(interview.nInterview);
        row.bCompleted = bCompleted;
        rows.push_back(row);
    }
    return rows;
}

// nData is the copy's index in copies, so GetChosen gives an index into the vector passed to
// SetEncryptedCopies. completeBaseName drops only the last suffix ("a.b.enc" shows as "a.b"), and
// Started stays empty.
std::vector<ZaiPickRow> CZaiPickInt::BuildEncryptedRows(const std::vector<CPriorEncCopy>& copies)
{
    std::vector<ZaiPickRow> rows;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        ZaiPickRow row;
        row.strIds = QFileInfo(copies[i].strPath).completeBaseName();
        row.strStatus = copies[i].strStatus;
        row.strEnded = TimeText(copies[i].time);
        row.nData = static_cast<int>(i);
        rows.push_back(row);
    }
    return rows;
}

// The widths follow Fill's heading order: four columns, or three in encrypted-files mode. A
// heading 60 pixels wide gives 60 * 5 / 3 + 10 = 110, with integer division truncating.
std::vector<int> CZaiPickInt::ColumnWidths(
    const std::function<int(const QString&)>& textWidth, bool bEncrypted)
{
    const int nTime = textWidth(Text(IDS_TIME_SAMPLE, "mm/dd/yy hh:mm:ss"));
    std::vector<int> widths;
    widths.push_back(textWidth(Text(IDS_COL_IDS, "Identifier(s)")) * 5 / 3 + 10);
    widths.push_back(textWidth(Text(IDS_RESUMED_LATER, "Resumed later")) + 20);
    if (!bEncrypted)
        widths.push_back(nTime);
    widths.push_back(nTime);
    return widths;
}

QString CZaiPickInt::TimeText(DWORD dwTime)
{
    // A time never set is left blank rather than shown as the start of 1970.
    if (dwTime == 0)
        return QString();
    // Seconds since the epoch are turned into local time before formatting.
    return TimeText(QDateTime::fromSecsSinceEpoch(dwTime).toLocalTime());
}

QString CZaiPickInt::TimeText(const QDateTime& time)
{
    // An invalid time gives an empty cell; the year has two digits.
    return time.isValid() ? time.toString(QStringLiteral("MM/dd/yy hh:mm:ss")) : QString();
}

// Headings and columns are rebuilt on every call because the Started column depends on the mode.
// clear() drops the old rows first.
void CZaiPickInt::Fill()
{
    QStringList headers { Text(IDS_COL_IDS, "Identifier(s)"), Text(IDS_COL_STATUS, "Status") };
    if (!m_bEncrypted)
        headers << Text(IDS_COL_STARTED, "Started");
    headers << Text(IDS_COL_ENDED, "Ended");
    m_pList->clear();
    m_pList->setColumnCount(static_cast<int>(headers.size()));
    m_pList->setHeaderLabels(headers);
    // Widths are measured in the list's own font, so they match the text as it is drawn.
    const QFontMetrics metrics(m_pList->font());
    const std::vector<int> widths = ColumnWidths(
        [&metrics](const QString& str) { return metrics.horizontalAdvance(str); }, m_bEncrypted);
    int nAll = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        m_pList->setColumnWidth(static_cast<int>(i), widths[i]);
        nAll += widths[i];
    }
    // The box opens wide enough to show every column without scrolling.
    m_pList->setMinimumWidth(std::max(
        kListMinWidth, nAll + 2 * m_pList->frameWidth() + m_pList->verticalScrollBar()->sizeHint().width()));

    const std::vector<ZaiPickRow> rows
        = m_bEncrypted ? BuildEncryptedRows(m_copies) : BuildRows(m_interviews, m_bShowAll);
    for (const ZaiPickRow& row : rows) {
        QStringList cells { row.strIds, row.strStatus };
        if (!m_bEncrypted)
            cells << row.strStarted;
        cells << row.strEnded;
        auto* pItem = new QTreeWidgetItem(cells);
        // The row's data word is stored under UserRole on column 0, where accept reads it back.
        pItem->setData(0, Qt::UserRole, row.nData);
        m_pList->addTopLevelItem(pItem);
    }
    // The first row is chosen already: OK resumes it without a click first.
    if (QTreeWidgetItem* pFirst = m_pList->topLevelItem(0)) {
        m_pList->setCurrentItem(pFirst);
        pFirst->setSelected(true);
    }
}

// Works one way only: after the first call the button stays disabled and later calls return early.
// Rebuilding the list moves the selection back to the first row.
void CZaiPickInt::OnShowAll()
{
    if (m_bEncrypted || m_bShowAll)
        return;
    m_bShowAll = true;
    setWindowTitle(Text(IDS_CAPTION_ALL, "All Interviews"));
    m_pShowAll->setEnabled(false);
    Fill();
}

// Centres the box on the chosen point, then clamps it into the screen; right() + 1 is used because
// QRect's right edge is inclusive. With a screen 1920 wide from 0, a 600-wide box and a centre at
// x 1800: 1500 becomes min(1500, 1320) = 1320. The left clamp comes last, so a box wider than the
// screen sits at its left edge.
QPoint CZaiPickInt::PlaceOn(
    const QSize& box, const QRect& parentFrame, bool bParentFillsScreen, const QRect& screen)
{
    const QPoint centre
        = bParentFillsScreen || !parentFrame.isValid() ? screen.center() : parentFrame.center();
    QPoint at(centre.x() - box.width() / 2, centre.y() - box.height() / 2);
    at.setX(std::max(std::min(at.x(), screen.right() + 1 - box.width()), screen.left()));
    at.setY(std::max(std::min(at.y(), screen.bottom() + 1 - box.height()), screen.top()));
    return at;
}

void CZaiPickInt::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // Only shows the application asks for place the box; shows sent by the window system are
    // skipped.
    if (pEvent->spontaneous())
        return;
    // The parent's top-level window supplies the screen, or the dialog's own screen is used when
    // there is no parent.
    const QWidget* pParent = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* pScreen = pParent ? pParent->screen() : screen();
    if (!pScreen)
        return;
    const bool bShown = pParent && pParent->isVisible();
    const bool bFills = bShown && (pParent->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // A window's position is its frame's, as the box is placed.
    move(PlaceOn(frameGeometry().size(), bShown ? pParent->frameGeometry() : QRect(), bFills,
        pScreen->availableGeometry()));
}

// A current item may be unselected, so both are checked. When nothing is chosen, m_nChosen keeps
// its value and the dialog stays open.
void CZaiPickInt::accept()
{
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    if (!pItem || !pItem->isSelected())
        return;
    m_nChosen = pItem->data(0, Qt::UserRole).toInt();
    QDialog::accept();
}
