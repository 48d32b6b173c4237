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
    m_byMonth.clear();
}

void CorrectionIndex::prepareForReading() const
{
    if (m_values.empty() || !m_byMonth.empty())
        return;
    const int first = m_values.begin()->first;
    // Every month in between is present in a complete table; a gap takes the month before.
    m_byMonth.resize(size_t(m_values.rbegin()->first - first + 1));
    auto next = m_values.begin();
    double value = next->second;
    for (size_t k = 0; k < m_byMonth.size(); ++k) {
        if (next != m_values.end() && next->first == first + int(k))
            value = (next++)->second;
        m_byMonth[k] = value;
    }
}

double CorrectionIndex::valueAt(const QDate &date) const
{
    if (m_values.empty())
        return 1.0;
    prepareForReading();
    const int first = m_values.begin()->first;
    int year, month;
    date.getDate(&year, &month, nullptr);
    const int k = monthKey(year, month) - first;
    if (k <= 0)
        return m_byMonth.front();
    if (size_t(k) >= m_byMonth.size())
        return m_byMonth.back();
    return m_byMonth[size_t(k)];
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
