/*
 * Turns differences into text, either one tab-separated line or a whole CSV, and saves that CSV as
 * UTF-8. Separators inside values are blanked for the line but kept, within quotes, for the CSV.
 */
#include "snapshots/differences.h"

#include <QSaveFile>
#include <QStringList>

namespace qv::snapshots {

namespace {

QString plain(QString text) {
    return text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
}

QString csvValue(const QString& text) {
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // Inner quotes are doubled before the outer pair goes on: A"1,2 becomes "A""1,2".
    return '"' + QString(text).replace("\"", "\"\"") + '"';
}

} // namespace

QString differenceLine(const Difference& d) {
    return QStringList{plain(d.where), plain(d.field), plain(d.meant), plain(d.scannerHas)}.join('\t');
}

QString differencesCsv(const Differences& rows) {
    QString out;
    QStringList header;
    for (const char* h : kDifferenceHeader)
        header << h;
    out += header.join(',') + "\r\n";
    for (const Difference& d : rows)
        out +=
            QStringList{csvValue(d.where), csvValue(d.field), csvValue(d.meant), csvValue(d.scannerHas)}.join(
                ',') +
            "\r\n";
    return out;
}

bool saveDifferencesCsv(const QString& path, const Differences& rows, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(differencesCsv(rows).toUtf8());
        // commit() also fails when an earlier write did, so the result of write() needs no check
        // of its own.
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

} // namespace qv::snapshots
