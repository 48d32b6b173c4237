#include "store/CorrectionIndex.h"

#include <cmath>

namespace tavo::server {

namespace {
int monthKey(int year, int month)
{
    return year * 12 + (month - 1);
}
} // namespace

void CorrectionIndex::set(int year, int month, double value)
{
    m_values[monthKey(year, month)] = value;
}

double CorrectionIndex::valueAt(const QDate &date) const
{
    if (m_values.empty())
        return 1.0;
    int year, month;
    date.getDate(&year, &month, nullptr);
    const int key = monthKey(year, month);
    if (key <= m_values.begin()->first)
        return m_values.begin()->second;
    if (key >= m_values.rbegin()->first)
        return m_values.rbegin()->second;
    // Every month in between is present in a complete table; a gap takes the month before.
    auto it = m_values.upper_bound(key);
    return std::prev(it)->second;
}

std::vector<IndexEntry> demoIndexSeries()
{
    std::vector<IndexEntry> series;
    double value = 100.0;
    for (int k = 0; monthKey(2000, 1) + k <= monthKey(2040, 12); ++k) {
        if (k > 0) {
            const double rate = 0.0020 + 0.0005 * (k % 7);
            value = std::round(value * (1.0 + rate) * 1e6) / 1e6;
        }
        series.push_back({2000 + k / 12, 1 + k % 12, value});
    }
    return series;
}

} // namespace tavo::server
