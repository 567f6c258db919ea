/*
 * Filters questions by conditions that must all hold; a practice count of 2 is not hard, 3 is.
 */
#include "CTM.h"

bool CTM::IsHardQuestion() const
{
    return m_nPracticeCount > 2;
}

bool CTM::MatchesFilter(int diff, int hardness, const QString& text) const
{
    if (diff != 0 && m_nDiff != diff) return false;
    if (hardness == 1 && !IsHardQuestion()) return false;
    if (hardness == 2 && IsHardQuestion()) return false;
    return text.isEmpty() || m_strTmDesc.contains(text);
}
