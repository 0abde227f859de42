#pragma once

#include <QList>
#include <QString>

#include <cstdio>

namespace bench {

// The benchmark's one table, printed as Markdown: each figure with its target
// and whether it was met. Figures without a target are shown for reference.
class ResultTable {
public:
    enum class Verdict { Met, Missed, Reference };

    void add(const QString& figure, const QString& measured, const QString& target, Verdict verdict,
             const QString& standIn = {});
    // Met when `met`, missed otherwise.
    void addChecked(const QString& figure, const QString& measured, const QString& target, bool met,
                    const QString& standIn = {});
    void addReference(const QString& figure, const QString& measured);

    bool allMet() const;
    void print(std::FILE* out) const;

private:
    struct Row {
        QString figure;
        QString measured;
        QString target;
        Verdict verdict = Verdict::Reference;
        QString standIn;
    };
    QList<Row> m_rows;
};

} // namespace bench
