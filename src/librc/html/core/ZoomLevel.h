#pragma once
// The text size the subject chose in the page window: five levels, the
// middle one the page's own size; Ctrl with the numeric pad's plus and
// minus steps through them and stops at the ends, the right-click menu sets
// one. The menu checks the level in force only once the subject has chosen
// one.
class ZoomLevel {
public:
    static constexpr int COUNT = 5;
    static constexpr int NORMAL = 2;

    void Change(int delta) { Set(m_level + delta); }
    void Set(int level);
    int Level() const { return m_level; }
    // The page's zoom factor at this level.
    double Factor() const;
    // The menu's entry for a level carries the check mark.
    bool Checked(int level) const { return m_chosen && level == m_level; }

private:
    int m_level = NORMAL;
    bool m_chosen = false;
};
