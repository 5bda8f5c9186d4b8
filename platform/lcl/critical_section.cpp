/*
 * Forwards each call to a recursive mutex, so the holding thread may enter again.
 */
#include "platform/lcl/critical_section.h"

void TCriticalSection::Enter()
{
    mutex_.lock();
}

void TCriticalSection::Leave()
{
    mutex_.unlock();
}

bool TCriticalSection::TryEnter()
{
    return mutex_.try_lock();
}
