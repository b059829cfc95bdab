// The rows of a comma-separated UTF-16 file as Python's csv module reads them, for the codebook tests.
#pragma once

#include "testsupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <vector>

inline std::vector<QStringList> ReadCsv(const QString& path)
{
    const QByteArray json = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            path });
    std::vector<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(json).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}
