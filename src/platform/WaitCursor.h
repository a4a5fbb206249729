#pragma once

// Shows the hourglass pointer over the whole application while it lives.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    // Restores the pointer before the object goes.
    void restore();

private:
    bool m_active = false;
};
