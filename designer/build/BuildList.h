// CBuildList, the image list and the linked-documents list an interview build writes beside its control file.
#pragma once

#include "common/RichFontInfo.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>

#include <memory>

class CRichStdioFile;

// One RTF list. It is written to a temporary file beside its target and put in
// place by Close, so a build that stops leaves the previous list as it was.
// Every text from the specification goes through the escaping writer.
class CBuildList
{
public:
    enum class Kind { Images, Links };

    struct Head
    {
        DWORD dwLCID = 0;
        CRichFontInfo font; // the document's default font
        QString strTitle;
        QString strAuthor;
        UINT nBuildCounter = 0;
        QString strModeName;
        QString strLanguageName;
        QString strFolder;
        QDate today;
    };

    explicit CBuildList(Kind kind);
    ~CBuildList();
    CBuildList(const CBuildList&) = delete;
    CBuildList& operator=(const CBuildList&) = delete;

    // Creates the list beside strPath and writes its head; false when the file
    // cannot be made.
    bool Open(const QString& strPath, const Head& head);
    // The same into a file the caller keeps open (tests).
    bool OpenOn(platform::File& file, const Head& head);
    // Image list: question number, file, status.
    void WriteImage(const QString& strQuestion, const QString& strFile, const QString& strStatus);
    // Linked documents: item ID, file or URL (wrapped after 45 characters),
    // status; an item ID wider than the first column puts the name on the next
    // line.
    void WriteLink(const QString& strItemID, const QString& strLink, const QString& strStatus);
    // Writes the closing brace and puts the list in place; false when a write
    // failed (the target is then untouched).
    bool Close();
    // Drops the list: the temporary file goes, the target stays as it was.
    void Discard();

    // The name in lines of at most nWidth characters, each broken after the last
    // blank or punctuation before that point (or at it when there is none).
    static QStringList Wrap(const QString& strName, int nWidth = 45);
    // Whether a text at 10 points is wider than nTwips (estimated from an
    // average character width of 110 twips).
    static bool WiderThan(const QString& strText, int nTwips);
    // The head the list starts with, as bytes.
    static QByteArray HeadBytes(Kind kind, const Head& head);

private:
    Kind m_kind;
    std::unique_ptr<platform::File> m_pOwnFile;
    std::unique_ptr<CRichStdioFile> m_pRtf;
    QString m_strTarget;
    QString m_strTemp;
};
