#include "ResultTable.h"

#include <algorithm>

namespace bench {

namespace {

QString verdictText(ResultTable::Verdict verdict) {
    switch (verdict) {
    case ResultTable::Verdict::Met:
        return QStringLiteral("met");
    case ResultTable::Verdict::Missed:
        return QStringLiteral("**missed**");
    case ResultTable::Verdict::Reference:
        break;
    }
    return QStringLiteral("—");
}

} // namespace

void ResultTable::add(const QString& figure, const QString& measured, const QString& target,
                      Verdict verdict, const QString& standIn) {
    m_rows.append({figure, measured, target, verdict, standIn});
}

void ResultTable::addChecked(const QString& figure, const QString& measured, const QString& target,
                             bool met, const QString& standIn) {
    add(figure, measured, target, met ? Verdict::Met : Verdict::Missed, standIn);
}

void ResultTable::addReference(const QString& figure, const QString& measured) {
    add(figure, measured, QStringLiteral("—"), Verdict::Reference);
}

bool ResultTable::allMet() const {
    return std::none_of(m_rows.cbegin(), m_rows.cend(),
                        [](const Row& row) { return row.verdict == Verdict::Missed; });
}

void ResultTable::print(std::FILE* out) const {
    std::fprintf(out, "| Figure | Measured | Target | Result | Stand-in |\n");
    std::fprintf(out, "|---|---|---|---|---|\n");
    for (const Row& row : m_rows) {
        const QString standIn = row.standIn.isEmpty() ? QStringLiteral("—") : row.standIn;
        std::fprintf(out, "| %s | %s | %s | %s | %s |\n", row.figure.toUtf8().constData(),
                     row.measured.toUtf8().constData(), row.target.toUtf8().constData(),
                     verdictText(row.verdict).toUtf8().constData(), standIn.toUtf8().constData());
    }
    std::fflush(out);
}

} // namespace bench
