// The designer's small dialogs and the file-name check.
#include "designer/shell/VekDialogs.h"

#include "designer/shell/VekStrings.h"
#include "platform/Codepage.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the designer's small dialogs on Qt widgets and checks names before they are accepted. The
// file dialogs use Qt's own widgets, so the titles, button labels and added check boxes set here
// apply to them. VekNameFilters turns a pipe-separated filter string into the Qt name filters
// those dialogs take. The texture and Go To dialogs override accept() to show a message and return
// without closing, so the user can try again. The File Format boxes share one builder and report
// the choice through done() codes, and CValidateFileName keeps its last error id and text for the
// caller.
constexpr char kFormatTitle[] = "File Format";
constexpr char kFormatText[] = "The file that you have selected was created in a prior version of Vek.  If "
                               "you make changes to this file, "
                               "it will no longer be compatible with older versions of Vek.";
constexpr char kFormatChoice3[] = "Choose one of the buttons below to update immmediately, continue without "
                                  "update, or cancel opening the file.";
constexpr char kFormatChoice2[] = "Select Continue if you still wish to open the file.";

// The text, the choice line and the buttons of a File Format box.
QPushButton* BuildFormatBox(QDialog* pDlg, const char* pszChoice, bool bUpdate)
{
    pDlg->setWindowTitle(QString::fromLatin1(kFormatTitle));
    auto* pLayout = new QVBoxLayout(pDlg);
    auto* pText = new QLabel(QString::fromLatin1(kFormatText), pDlg);
    pText->setWordWrap(true);
    auto* pChoice = new QLabel(QString::fromLatin1(pszChoice), pDlg);
    pChoice->setWordWrap(true);
    pLayout->addWidget(pText);
    pLayout->addWidget(pChoice);
    auto* pRow = new QHBoxLayout;
    pRow->addStretch();
    // Only the three-button box gets Update, which ends with VEK_IDOK. Continue ends with
    // VEK_IDCANCEL and Cancel with VEK_ID_FORMAT_CANCEL, so the caller tells the choices apart by
    // the exec() result.
    if (bUpdate) {
        auto* pUpdate = new QPushButton(QStringLiteral("&Update"), pDlg);
        pUpdate->setObjectName(QStringLiteral("update"));
        // With auto-default off on Update and Cancel, Enter reaches only Continue, the default
        // button.
        pUpdate->setAutoDefault(false);
        QObject::connect(pUpdate, &QPushButton::clicked, pDlg, [pDlg] { pDlg->done(VEK_IDOK); });
        pRow->addWidget(pUpdate);
    }
    auto* pContinue = new QPushButton(QStringLiteral("&Continue"), pDlg);
    pContinue->setObjectName(QStringLiteral("continue"));
    pContinue->setDefault(true);
    QObject::connect(pContinue, &QPushButton::clicked, pDlg, [pDlg] { pDlg->done(VEK_IDCANCEL); });
    auto* pCancel = new QPushButton(QStringLiteral("C&ancel"), pDlg);
    pCancel->setObjectName(QStringLiteral("cancel"));
    pCancel->setAutoDefault(false);
    QObject::connect(pCancel, &QPushButton::clicked, pDlg, [pDlg] { pDlg->done(VEK_ID_FORMAT_CANCEL); });
    pRow->addWidget(pContinue);
    pRow->addWidget(pCancel);
    pLayout->addLayout(pRow);
    // Continue is returned so that each box can give it the focus when it is shown.
    return pContinue;
}

} // namespace

QStringList VekNameFilters(const QString& strFilter)
{
    QStringList filters;
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    // Parts come in pairs of text and patterns, and a lone last part is skipped. For example,
    // "Text (*.A)|*.A|" splits into ["Text (*.A)", "*.A", ""]; i=0 takes the pair, and i=2 fails
    // i+1 < 3, giving ["Text (*.A)", "All Files (*)"]. An empty text part also ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString strPatterns = parts[i + 1];
        // Qt separates patterns with spaces, so ';' becomes ' '. A text without '(' gets its
        // patterns appended: "Pictures" with "*.bmp;*.gif" becomes "Pictures (*.bmp *.gif)".
        strPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i].contains(QLatin1Char('('))
                ? parts[i]
                : QStringLiteral("%1 (%2)").arg(parts[i], strPatterns));
    }
    filters.append(QStringLiteral("All Files (*)"));
    return filters;
}

// ---- CNewDocDialog ----

CNewDocDialog::CNewDocDialog(UINT nTitleID, const QString& strExt, UINT nFilterID, QWidget* pParent)
    : QFileDialog(pParent)
{
    // The non-native dialog is needed for the "Create" label set on the Accept button below to
    // show.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(vekstr::Get(nTitleID));
    setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet.
    setFileMode(QFileDialog::AnyFile);
    QString strSuffix = strExt;
    // setDefaultSuffix takes the suffix without its dot, so ".A" becomes "A".
    if (strSuffix.startsWith(QLatin1Char('.')))
        strSuffix.remove(0, 1);
    setDefaultSuffix(strSuffix);
    setNameFilters(VekNameFilters(vekstr::Get(nFilterID)));
    setLabelText(QFileDialog::Accept, vekstr::Get(vekstr::IDS_CREATE));
}

// ---- CBlockSaveDlg ----

CBlockSaveDlg::CBlockSaveDlg(const QString& strExt, const QString& strFileName, bool bDiscardAfterCopy,
    bool bAlwaysDiscard, const QString& strFilter, QWidget* pParent)
    : QFileDialog(pParent)
{
    // The check boxes need the dialog's own widgets.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    QString strSuffix = strExt;
    if (strSuffix.startsWith(QLatin1Char('.')))
        strSuffix.remove(0, 1);
    setDefaultSuffix(strSuffix);
    if (!strFilter.isEmpty())
        setNameFilters(VekNameFilters(strFilter));
    if (!strFileName.isEmpty()) {
        const QFileInfo info(strFileName);
        // A bare file name has the path ".", so only a real folder is applied and the dialog
        // otherwise keeps its own directory; the name itself is still preselected.
        if (!info.path().isEmpty() && info.path() != QStringLiteral("."))
            setDirectory(info.path());
        selectFile(info.fileName());
    }
    m_pDiscardAfterCopy = new QCheckBox(vekstr::Get(vekstr::IDS_DISCARD_AFTER_COPY), this);
    m_pDiscardAfterCopy->setObjectName(QStringLiteral("23313"));
    m_pDiscardAfterCopy->setChecked(bDiscardAfterCopy);
    m_pAlwaysDiscard = new QCheckBox(vekstr::Get(vekstr::IDS_ALWAYS_DISCARD), this);
    m_pAlwaysDiscard->setObjectName(QStringLiteral("23314"));
    m_pAlwaysDiscard->setChecked(bAlwaysDiscard);
    // The check boxes go into two new rows below the dialog's existing grid, each spanning every
    // column.
    if (auto* pGrid = qobject_cast<QGridLayout*>(layout())) {
        const int nRow = pGrid->rowCount();
        pGrid->addWidget(m_pDiscardAfterCopy, nRow, 0, 1, -1);
        pGrid->addWidget(m_pAlwaysDiscard, nRow + 1, 0, 1, -1);
    }
}

bool CBlockSaveDlg::GetDiscardAfterCopy() const
{
    return m_pDiscardAfterCopy->isChecked();
}

bool CBlockSaveDlg::GetAlwaysDiscard() const
{
    return m_pAlwaysDiscard->isChecked();
}

// ---- CFillOpenDialog ----

CFillOpenDialog::CFillOpenDialog(QWidget* pParent)
    : QFileDialog(pParent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(vekstr::Get(vekstr::IDS_TEXTURE_TITLE));
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(
        { QStringLiteral("Image Files (*.bmp *.gif *.jpg *.png *.tiff)"), QStringLiteral("All Files (*)") });
}

UINT CFillOpenDialog::CheckFile(const QString& strPath)
{
    const QString strName = QFileInfo(strPath).fileName();
    // The extension is everything after the first dot and is upper-cased, so "pic.png" passes as
    // "PNG", while "a.b.png" yields "B.PNG" and is refused.
    const qsizetype nDot = strName.indexOf(QLatin1Char('.'));
    const QString strExt = nDot < 0 ? QString() : strName.mid(nDot + 1).toUpper();
    static const QStringList kAllowed = { QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPG"),
        QStringLiteral("PNG"), QStringLiteral("TIFF") };
    if (!kAllowed.contains(strExt))
        return vekstr::IDS_TEXTURE_EXTENSION;
    const QFileInfo info(strPath);
    // The checks run in order (extension, existence, size), and the first one that fails decides
    // the id returned.
    if (!info.exists())
        return vekstr::IDS_TEXTURE_UNREADABLE;
    // Only a size greater than kMaxBytes fails, so a file of exactly 10485760 bytes is accepted.
    if (info.size() > kMaxBytes)
        return vekstr::IDS_TEXTURE_TOO_BIG;
    return 0;
}

void CFillOpenDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        // Only the first selected file is checked. On an error the message is shown and the base
        // accept() is skipped, which keeps the dialog open.
        const UINT nError = CheckFile(files.constFirst());
        if (nError != 0) {
            platform::prompt().Show(vekstr::Get(nError), platform::Icon::Stop);
            return;
        }
    }
    QFileDialog::accept();
}

// ---- File Format boxes ----

CFileFormatMesg3Buttons::CFileFormatMesg3Buttons(QWidget* pParent)
    : QDialog(pParent)
{
    m_pContinue = BuildFormatBox(this, kFormatChoice3, true);
}

void CFileFormatMesg3Buttons::showEvent(QShowEvent* e)
{
    // The base handler runs first, then Continue takes the focus each time the box appears.
    QDialog::showEvent(e);
    m_pContinue->setFocus();
}

CFileFormatMesg2Buttons::CFileFormatMesg2Buttons(QWidget* pParent)
    : QDialog(pParent)
{
    m_pContinue = BuildFormatBox(this, kFormatChoice2, false);
}

void CFileFormatMesg2Buttons::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_pContinue->setFocus();
}

// ---- CBrowseFolders ----

bool CBrowseFolders::ShowFolders(QString& strPath)
{
    // strPath is also the starting folder. An empty result means the user cancelled, and strPath
    // is then left unchanged.
    const QString strChosen = QFileDialog::getExistingDirectory(m_pOwner, QString(), strPath);
    if (strChosen.isEmpty())
        return false;
    strPath = strChosen;
    return true;
}

// ---- CValidateFileName ----

bool CValidateFileName::IsOK()
{
    // The first reserved character found ends the check with IDS_BAD_FILE_NAME.
    static const QString kBad = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : m_strName) {
        if (kBad.contains(c)) {
            m_nError = vekstr::IDS_BAD_FILE_NAME;
            m_strError = vekstr::Get(m_nError);
            return false;
        }
    }
    // A Unicode-only locale has no ANSI code page: any name survives.
    const UINT nCodePage = platform::locale::AnsiCodePage(platform::locale::UserDefaultLcid());
    if (nCodePage != 0) {
        const int cp = static_cast<int>(nCodePage);
        // The name is converted to the code page's bytes and back. A character the code page
        // cannot hold does not return equal, and the name is then refused.
        const QByteArray bytes = platform::codepage::FromUnicode(m_strName, cp);
        if (platform::codepage::ToUnicode(bytes, cp) != m_strName) {
            m_nError = vekstr::IDS_NAME_NOT_IN_LOCALE;
            m_strError = vekstr::Get(m_nError);
            return false;
        }
    }
    // On success the error id and text from an earlier failed call are cleared, so a reused object
    // reports no stale error.
    m_nError = 0;
    m_strError.clear();
    return true;
}

// ---- CDlgGoTo ----

CDlgGoTo::CDlgGoTo(UINT nElement, UINT nCount, QWidget* pParent)
    : QDialog(pParent)
    , m_nElement(nElement)
    , m_nCount(nCount)
{
    setWindowTitle(QStringLiteral("Go To"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(new QLabel(QStringLiteral("Element number:"), this));
    m_pNumber = new QLineEdit(QString::number(nElement), this);
    m_pNumber->setObjectName(QStringLiteral("1554"));
    // Digits only, as the number-only edit takes them.
    m_pNumber->setValidator(new QIntValidator(0, 999999999, m_pNumber));
    pRow->addWidget(m_pNumber);
    pLayout->addLayout(pRow);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    auto* pGo = new QPushButton(QStringLiteral("&Go To"), this);
    pGo->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(pGo, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    pButtons->addWidget(pGo);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
}

void CDlgGoTo::accept()
{
    bool ok = false;
    // Parsing as a 64-bit value lets large input still compare against the count. Empty text fails
    // the parse. For example, with nCount 40, "0" and "41" bring the warning, while "7" sets
    // m_nElement to 7.
    const qlonglong n = m_pNumber->text().toLongLong(&ok);
    if (!ok || n < 1 || n > static_cast<qlonglong>(m_nCount)) {
        platform::prompt().Show(platform::FormatMessage(vekstr::Get(vekstr::IDS_RANGE), { 1, m_nCount }),
            platform::Icon::Warning);
        // After the warning the focus and a full selection return to the edit, so the user can
        // retype at once.
        m_pNumber->setFocus();
        m_pNumber->selectAll();
        return;
    }
    m_nElement = static_cast<UINT>(n);
    QDialog::accept();
}
