#pragma once

#include <QList>
#include <QString>

#include <cstdio>

namespace bench {

// The benchmark's one table, printed as Markdown: a column for each figure,
// whose target heads it, and a row for each read. A cell that misses its
// target is printed in bold. A row shown for comparison only (the design a
// change replaced, figures quoted from elsewhere) is not held to the targets.
class ResultTable {
public:
    enum class Verdict { Met, Missed, Reference };
    struct Cell {
        QString measured;
        Verdict verdict = Verdict::Reference;
    };
    struct Column {
        QString figure;
        QString target; // empty for a figure shown for reference
    };

    explicit ResultTable(QList<Column> columns)
        : m_columns(std::move(columns)) {}

    // Met when `met`, missed otherwise.
    static Cell checked(const QString& measured, bool met);
    static Cell reference(const QString& measured) { return {measured, Verdict::Reference}; }
    // For a figure a read does not have.
    static Cell none() { return reference(QStringLiteral("—")); }

    // `cells` holds one cell per column, in order.
    void addRow(const QString& read, const QList<Cell>& cells, bool heldToTargets);

    // Whether every row held to the targets met them all.
    bool allMet() const;
    void print(std::FILE* out) const;

private:
    struct Row {
        QString read;
        QList<Cell> cells;
        bool heldToTargets = true;
    };
    QList<Column> m_columns;
    QList<Row> m_rows;
};

} // namespace bench
