#pragma once
// GoogleTest's own port hook, for mingw-w64's win32 thread model: its
// libstdc++ has no std::mutex, which GoogleTest's Notification is made of on
// Windows. The same class on the system's own lock and condition variable.

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify()
    {
        AcquireSRWLockExclusive(&lock_);
        notified_ = true;
        ReleaseSRWLockExclusive(&lock_);
        WakeAllConditionVariable(&changed_);
    }

    void WaitForNotification()
    {
        AcquireSRWLockExclusive(&lock_);
        while (!notified_)
            SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        ReleaseSRWLockExclusive(&lock_);
    }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    bool notified_ = false;
};

}  // namespace testing::internal
