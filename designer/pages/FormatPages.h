// The format element's and the report element's pages and the report text with page breaks
// (CRichPgLayout); the size control and the colour sample they use are in AspectControls.h.
#pragma once

#include "common/ColorRefItem.h"
#include "designer/pages/PageBase.h"
#include "designer/settings/AspectControls.h"

#include <QImage>
#include <QMimeData>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QSlider;

// A static picture inside a rich text: an embedded object that keeps its own
// bitmap in its format and draws it. Report texts show their page breaks so.
class CRichEmbeddedBitmap : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int OBJECT_TYPE = QTextFormat::UserObject + 1;
    static constexpr int BITMAP_PROPERTY = QTextFormat::UserProperty + 1;

    explicit CRichEmbeddedBitmap(QObject* pParent = nullptr)
        : QObject(pParent)
    {
    }
    // The format of one picture holding image.
    static QTextCharFormat Format(const QImage& image);
    static bool IsPicture(const QTextFormat& format) { return format.objectType() == OBJECT_TYPE; }

    QSizeF intrinsicSize(QTextDocument* pDoc, int nPos, const QTextFormat& format) override;
    void drawObject(QPainter* pPainter, const QRectF& rect, QTextDocument* pDoc, int nPos,
        const QTextFormat& format) override;
};

// Hands out its bitmap and refuses every other request: what a picture is
// inserted from.
class CBitmapTransfer : public QMimeData
{
    Q_OBJECT

public:
    explicit CBitmapTransfer(QImage image)
        : m_image(std::move(image))
    {
    }
    const QImage& GetBitmap() const { return m_image; }
    bool hasFormat(const QString& strMime) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& strMime, QMetaType type) const override;

private:
    QImage m_image;
};

// A report text: stored reduced, shown with page breaks as embedded pictures.
class CRichPgLayout : public CRichField
{
    Q_OBJECT
public:
    explicit CRichPgLayout(QWidget* pParent = nullptr);
    // Wraps the stored text in the document's font and turns "\page" into break pictures.
    void SetStored(const QString& strStored, const QString& strFace, UINT nCharSet, UINT nHalfPoints);
    // The reduced text to store (unchanged when the user did not edit it).
    QString GetStored() const;
    void InsertPageBreak();
    int PageBreakCount() const;
    // Tab leaves for the sheet's OK button; Ctrl+Tab types a tab; Enter alone does nothing in the body.
    void SetBodyKeys(bool bBody) { m_bBody = bBody; }
    // The picture a page break shows.
    static QImage BreakPicture();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // A copied selection carries its breaks for a paste into a report text.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* pSource) const override;
    void insertFromMimeData(const QMimeData* pSource) override;

private:
    void RegisterPictures();
    // Turns every break marker picture of the text into an embedded break.
    void MarkersToBreaks();

    CRichEmbeddedBitmap* m_pPictures;
    QString m_strStored;
    bool m_bBody = false;
};

class CPageFormat : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageFormat(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QCheckBox* m_pResetInteger;
    QSpinBox* m_pInteger;
    QCheckBox* m_pPageBreak;
    QCheckBox* m_pDisablePrevious;
    QCheckBox* m_pModifySize;
    QCheckBox* m_pModifyColor;
};

class CPageFormShape : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageFormShape(QWidget* pParent = nullptr);
    static constexpr int DEFAULT_QUESTION = 600;
    static constexpr int DEFAULT_BUTTON = 120;

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CAspect* m_pQuestion;
    CAspect* m_pButton;
};

class CPageFormColor : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageFormColor(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    void ShowItem();
    void PickColor(bool bForeground);
    QButtonGroup* m_pItem;
    QPushButton* m_pFore;
    QPushButton* m_pBack;
    QCheckBox* m_pTexture;
    CColorBox* m_pSample;
    std::vector<CColorRefItem> m_arrColors;
    std::vector<CColorRefItem> m_arrOpened;
    bool m_bHasTexture = false;
};

class CPageReport : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageReport(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    QLineEdit* m_pPrefix;
    QLineEdit* m_pFolder;
    QCheckBox* m_pPrompt;
    CRichPgLayout* m_pHeader;
    CRichPgLayout* m_pFooter;
    QComboBox* m_pHeaderAlign;
    QComboBox* m_pFooterAlign;
    QButtonGroup* m_pOrientation;
};

class CPageRepDetails : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageRepDetails(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CRichPgLayout* m_pBody;
};

class CPageRepFonts : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageRepFonts(QWidget* pParent = nullptr);
    // The style of the report's font table a row of the page shows.
    static int StyleOfRow(int iRow);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    void ShowRow(int iRow);
    std::array<QLabel*, 7> m_arrDesc {};
    int m_iLang = 0;
};
