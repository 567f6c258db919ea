#include "SleepProbe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>
#include <atomic>

// The program's own usleep and sleep stand before the C library's for every
// library of the process (a program's symbols that a library it links asks
// for are exported): each counts, then sleeps as the C library's does.
namespace {

std::atomic<bool> g_counting{false};
pthread_t g_thread;
std::atomic<qint64> g_microseconds{0};
std::atomic<int> g_calls{0};

void count(qint64 microseconds)
{
    if (!g_counting.load() || !pthread_equal(pthread_self(), g_thread)) return;
    g_microseconds.fetch_add(microseconds);
    g_calls.fetch_add(1);
}

template <typename Call>
Call next(const char* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int usleep(useconds_t microseconds)
{
    static const auto real = next<int (*)(useconds_t)>("usleep");
    count(microseconds);
    return real(microseconds);
}

extern "C" unsigned int sleep(unsigned int seconds)
{
    static const auto real = next<unsigned int (*)(unsigned int)>("sleep");
    count(qint64(seconds) * 1000000);
    return real(seconds);
}

SleepProbe::SleepProbe()
{
    g_thread = pthread_self();
    g_microseconds = 0;
    g_calls = 0;
    g_counting = true;
}

SleepProbe::~SleepProbe()
{
    g_counting = false;
}

qint64 SleepProbe::microseconds() const
{
    return g_microseconds.load();
}

int SleepProbe::calls() const
{
    return g_calls.load();
}
