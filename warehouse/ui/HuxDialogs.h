// The warehouse manager's file dialogs with the "Replace all duplicates" box: CDlgAddFiles (several data
// files) and CDlgSelectFolder (a folder of them).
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

// The name filter of the transfer dialogs: the three extensions in any case.
QString HuxTransferFilter();
