#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "core/results/HitStore.h"

namespace fs {

// The hits of a search as JSON Lines, for scripts: one object per hit as it comes, then one
// summary. Every string is valid JSON whatever the values hold: the characters JSON must escape,
// DEL, the C1 controls and the line and paragraph separators are \u escapes, an unpaired
// surrogate becomes U+FFFD (as an invalid UTF-8 sequence already has in the value text), and the
// rest is UTF-8, or with `asciiOnly` (for a terminal, which a value must not steer) \u escapes
// too.
class JsonLines {
public:
    // `database` and `table` are written for hits that name none: the login's database, and the
    // table of a one-table search.
    JsonLines(QString database, QString table, bool asciiOnly);

    // The headers of the entire-row display are the names of the fields its rows hold.
    void clearColumns() { headers_.clear(); }
    void addColumn(const QString& header) { headers_ << header; }
    // Keeps a table's naming for the keys of its hits; the number the hits' keys refer to.
    quint32 addNaming(const RowNaming& naming);

    // {"type":"hit","database":…,"table":…,"row":N,"column":N|null,"field":…,"value":…|null,
    //  "key":{…}} and a line end, appended to `out`.
    void appendHit(const Hit& hit, QByteArray& out);
    // The same for an entire row, with "values" (each field's text, or null) in place of
    // "column", "field" and "value". `nulls[i]` is non-zero where value i is NULL.
    void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                   const RowKey& key, QByteArray& out);

    struct Summary {
        qint64 hits = 0;
        int tables = 0;  // the tables whose records were read
        bool stopped = false;
        double seconds = 0;
    };
    // {"type":"summary",…} and a line end.
    static void appendSummary(const Summary& summary, QByteArray& out);

private:
    void appendPlace(QStringView database, QStringView table, qint64 row, QByteArray& out);
    void appendKey(const RowKey& key, QByteArray& out) const;
    void appendString(QStringView text, QByteArray& out) const;

    QString database_;
    QString table_;
    bool asciiOnly_;
    QStringList headers_;
    // The line's start up to "row", escaped once for the table whose hits come now.
    QString placeDatabase_;
    QString placeTable_;
    QByteArray place_;
    std::vector<RowNaming> namings_;
};

}  // namespace fs
