// CZaiVoiceList, the "Text-to-Speech Voices" dialog listing the installed voices.
#pragma once

#include "interview/ui/VoiceTable.h"

#include <QDialog>

class QTreeWidget;

class CZaiVoiceList : public QDialog
{
    Q_OBJECT
public:
    // One row per voice of `table`: name, language, vendor.
    explicit CZaiVoiceList(const CVoiceTable& table, QWidget* pParent = nullptr);

    QTreeWidget* GetList() const { return m_pList; }

private:
    QTreeWidget* m_pList = nullptr;
};
