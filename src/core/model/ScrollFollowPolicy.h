#pragma once

namespace brivane {

// Whether a scrolling text view keeps following its newest line.
class ScrollFollowPolicy
{
public:
    [[nodiscard]] bool follows() const { return m_follows; }

    // Follows while the visible end is less than 28 points from the end of the content.
    void userScrolled(double distanceFromBottom);
    void resume();

    static constexpr double followDistance = 28.0;

private:
    bool m_follows = true;
};

} // namespace brivane
