/*
 * Reduces a list of samples to one figure; median and percentile sort the copy they are passed, so
 * the caller's list keeps its order.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

double mean(const QList<double>& samples) {
    if (samples.isEmpty())
        return 0;
    return std::accumulate(samples.cbegin(), samples.cend(), 0.0) / samples.size();
}

double median(QList<double> samples) {
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // For 1, 2, 4, 9 `middle` is 2, and the mean of the samples at 1 and 2 is 3.
    const qsizetype middle = samples.size() / 2;
    if (samples.size() % 2 == 1)
        return samples[middle];
    return (samples[middle - 1] + samples[middle]) / 2;
}

double percentile(QList<double> samples, double fraction) {
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1: half of 5 samples is 2.5, so rank 3 at index 2. The clamp gives the
    // smallest sample for a fraction of 0.
    const auto rank = static_cast<qsizetype>(std::ceil(fraction * samples.size()));
    return samples[std::clamp<qsizetype>(rank - 1, 0, samples.size() - 1)];
}

double maximum(const QList<double>& samples) {
    if (samples.isEmpty())
        return 0;
    return *std::max_element(samples.cbegin(), samples.cend());
}

} // namespace bench
