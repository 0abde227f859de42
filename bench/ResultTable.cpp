/*
 * Collects rows of measured cells, prints them as a Markdown table and tells whether the targets
 * were met. A cell gets its verdict when it is made, so neither the printing nor the overall
 * answer compares a figure with its target text. Both walk the same list of rows, which stays in
 * the order of adding.
 */
#include "ResultTable.h"

#include <QStringList>

#include <algorithm>

namespace bench {

namespace {

void printLine(std::FILE* out, const QStringList& cells) {
    std::fprintf(out, "| %s |\n", cells.join(QStringLiteral(" | ")).toUtf8().constData());
}

} // namespace

ResultTable::Cell ResultTable::checked(const QString& measured, bool met) {
    return {measured, met ? Verdict::Met : Verdict::Missed};
}

void ResultTable::addRow(const QString& read, const QList<Cell>& cells, bool heldToTargets) {
    m_rows.append({read, cells, heldToTargets});
}

// A missed cell counts only in a row held to the targets, so a comparison row may print bold and
// still leave this true. A table without rows gives true as well.
bool ResultTable::allMet() const {
    return std::none_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) {
        return row.heldToTargets &&
               std::any_of(row.cells.cbegin(), row.cells.cend(),
                           [](const Cell& cell) { return cell.verdict == Verdict::Missed; });
    });
}

void ResultTable::print(std::FILE* out) const {
    QStringList header{QStringLiteral("Read")};
    QStringList rule{QStringLiteral("---")};
    QStringList targets{QStringLiteral("*Target*")};
    for (const Column& column : m_columns) {
        header.append(column.figure);
        rule.append(QStringLiteral("---"));
        targets.append(column.target.isEmpty() ? QStringLiteral("—")
                                               : QStringLiteral("*%1*").arg(column.target));
    }
    printLine(out, header);
    // Markdown wants the line of dashes right after the header, so the targets can only follow as
    // the first body row.
    printLine(out, rule);
    printLine(out, targets);
    for (const Row& row : m_rows) {
        QStringList cells{row.read};
        for (const Cell& cell : row.cells)
            cells.append(cell.verdict == Verdict::Missed
                             ? QStringLiteral("**%1**").arg(cell.measured)
                             : cell.measured);
        printLine(out, cells);
    }
    std::fprintf(out, "\nIn bold: a target missed.\n");
    std::fflush(out);
}

} // namespace bench
