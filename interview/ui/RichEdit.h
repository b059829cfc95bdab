// CRichEdit, the rich-text control of item texts, and CZaiReadOnlyEdit, the question text of the question
// screen.
#pragma once

#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"

#include <QTextEdit>

#include <optional>

class QMenu;

// The state of one character effect over the selection.
struct CRichCharState
{
    Qt::CheckState bold = Qt::Unchecked;
    Qt::CheckState italic = Qt::Unchecked;
    Qt::CheckState underline = Qt::Unchecked;
};

// A rich-text edit control that loads and gives back the RTF bodies item
// records store (see CRichTextBody), with bold, italic and underline commands,
// undo and redo, and focus messages to the main window (the designer's frame
// routes its format commands by them).
class CRichEdit : public QTextEdit
{
    Q_OBJECT

public:
    // Character sets whose paragraphs run right to left.
    static constexpr UINT HEBREW_CHARSET = 177;
    static constexpr UINT ARABIC_CHARSET = 178;

    explicit CRichEdit(QWidget* pParent = nullptr);
    ~CRichEdit() override;

    // Takes the control id and resets the undo flags. A control made without
    // a parent is placed in `pParent`.
    virtual void Init(UINT nID, QWidget* pParent = nullptr);
    UINT GetControlId() const { return m_nID; }

    // With a font description the default character format takes its face,
    // character set and size (`nPointSize` when above 0, else the
    // description's); without one the parent's font is used.
    virtual void SetRichFont(const CRichFontInfo* pFont, int nPointSize);
    // The background colour; the item also colours the loaded text (see DDX).
    virtual void SetRichColor(const CColorRefItem* pColor);
    // Applies the description's size to the whole text.
    virtual void ResetCharHeight(const CRichFontInfo* pFont);
    virtual CRichCharState GetCharFormatSelection() const;

    // Loads (bSaveAndValidate false) or gives back (true) the stored RTF body
    // `strRtf`. `dwLcid` is the text's language; 0 means the language of the
    // current keyboard layout.
    virtual void DDX(bool bSaveAndValidate, QString& strRtf, DWORD dwLcid);
    virtual QString StripCommands(const QString& rtf) const;
    virtual QString Nest(const QString& stripped) const;

    // Toggle the effect on the selection (on when the selection is mixed).
    virtual void OnBold();
    virtual Qt::CheckState OnUpdateBold() const { return GetCharFormatSelection().bold; }
    virtual void OnItal();
    virtual Qt::CheckState OnUpdateItal() const { return GetCharFormatSelection().italic; }
    virtual void OnULine();
    virtual Qt::CheckState OnUpdateULine() const { return GetCharFormatSelection().underline; }
    virtual void OnUndo();
    virtual void OnRedo();
    bool CanUndo() const;
    bool CanRedo() const;
    // An undo or redo left the text different from its loaded state.
    bool IsUndoModified() const { return m_bUndoModified; }

    // The right-button menu: "Undo", "Cut", "Copy", "Paste", "Bold", "Italic",
    // "Underline", owned by `pOwner`. The caller deletes it.
    QMenu* CreateContextMenu(QWidget* pOwner);

    UINT GetTwips() const { return m_nTwips; }
    const CRichFontInfo* GetRichFont() const { return m_font ? &*m_font : nullptr; }
    const CColorRefItem* GetRichColor() const { return m_color ? &*m_color : nullptr; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    // Sets or clears one effect on the selection, or on the typing format
    // when nothing is selected.
    void ToggleEffect(Qt::CheckState state, void (*apply)(QTextCharFormat&, bool));
    void InsertNoBreakSpace();

    UINT m_nID = 0;
    std::optional<CRichFontInfo> m_font;
    std::optional<CColorRefItem> m_color;
    UINT m_nTwips = 0;
    bool m_bUndoModified = false;
};

// The question text: read-only, never keeps the focus, no menu, and a click
// on a link asks the main window for the question's picture.
class CZaiReadOnlyEdit : public CRichEdit
{
    Q_OBJECT

public:
    // The command a link click posts to the main window.
    static constexpr UINT ID_QUESTION_PICTURE = 40991;

    explicit CZaiReadOnlyEdit(QWidget* pParent = nullptr);

    // What a left click or double click on a link does: reports the link and
    // posts the picture command to the main window.
    void OnLinkClicked(const QString& href);

signals:
    void linkClicked(const QString& href);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool HandleLinkPress(QMouseEvent* e);
};
