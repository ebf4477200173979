#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// Reads a workbook back with another program (python3-openpyxl from the system interpreter): every
// sheet by name, as rows of cell values (texts stay texts, numbers numbers, empty cells null).
inline QJsonObject readWorkbook(const QString &path, QString *error = nullptr)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, sys, openpyxl\n"
                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                "out = {ws.title: [list(r) for r in ws.iter_rows(values_only=True)] for ws in wb}\n"
                "sys.stdout.write(json.dumps(out, ensure_ascii=False))\n"),
            path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
