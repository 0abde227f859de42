#pragma once

#include <QList>

namespace bench {

// Summaries of a list of samples; an empty list gives 0 throughout.
double mean(const QList<double>& samples);
double median(QList<double> samples);
// Nearest rank: the smallest sample that at least `fraction` of all samples
// do not exceed.
double percentile(QList<double> samples, double fraction);
double maximum(const QList<double>& samples);

} // namespace bench
