// The warehouse manager's file dialogs with an extra box: CDlgAddFiles (several data files) and
// CDlgSelectFolder (a folder of them) with "Replace all duplicates", CSaveWhouseDlg (Save Copy As) with
// the discard of the corrections log.
#pragma once

#include <QFileDialog>

class QCheckBox;

// Both are the toolkit's own (non-native) dialogs, which can carry the extra box.
class CDlgAddFiles : public QFileDialog
{
    Q_OBJECT

public:
    explicit CDlgAddFiles(const QString& strFolder, QWidget* pParent = nullptr);
    bool ReplaceAll() const;
    QCheckBox* ReplaceBox() const { return m_pReplace; }

private:
    QCheckBox* m_pReplace;
};

class CDlgSelectFolder : public QFileDialog
{
    Q_OBJECT

public:
    explicit CDlgSelectFolder(const QString& strFolder, QWidget* pParent = nullptr);
    bool ReplaceAll() const;
    QCheckBox* ReplaceBox() const { return m_pReplace; }

private:
    QCheckBox* m_pReplace;
};

// Save Copy As: a save dialog whose box "Discard data corrections log after saving copy" can be
// ticked only when the warehouse allows discarding its log.
class CSaveWhouseDlg : public QFileDialog
{
    Q_OBJECT

public:
    CSaveWhouseDlg(const QString& strDefaultPath, bool bAllowDiscard, QWidget* pParent = nullptr);
    bool Discard() const;
    QCheckBox* DiscardBox() const { return m_pDiscard; }

private:
    QCheckBox* m_pDiscard;
};

// The name filter of the transfer dialogs: the three extensions in any case.
QString HuxTransferFilter();
