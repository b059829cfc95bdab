// CAddSelectedThread, the multi-file transfer: each chosen data file's interviews moved into the warehouse
// on a worker thread.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class CWhDoc;

// The worker opens each file as a source document and moves its interviews with
// AutoCopy, which saves the warehouse before it marks the source's interviews as
// transferred, file by file. It shows nothing itself: messages and questions go
// through the prompt service and the window services, which the program routes to
// the GUI thread; the end is reported once, by Finished (queued to the GUI thread).
class CAddSelectedThread : public QThread
{
    Q_OBJECT

public:
    // Makes the source document for a path; null when no template takes it.
    using DocFactory = std::function<std::unique_ptr<CWhDoc>(const QString& path)>;

    CAddSelectedThread(const QString& strFolder, const QStringList& names, CWhDoc* pWarehouse,
        DocFactory factory, QObject* pParent = nullptr);

    UINT GetInterviews() const { return m_nInterviews; }
    UINT GetDocuments() const { return m_nDocuments; }

signals:
    // The closing message (315 or 316).
    void Finished(const QString& strText);

protected:
    void run() override;

private:
    QString m_strFolder;
    QStringList m_names;
    CWhDoc* m_pWarehouse;
    DocFactory m_factory;
    UINT m_nInterviews = 0;
    UINT m_nDocuments = 0;
};
