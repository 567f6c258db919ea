#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <QFile>
#include <QString>
#include <atomic>
#include <thread>

// Another user at work in a shared folder: two names exchanged again and
// again (renameat2 with RENAME_EXCHANGE, so that each name always stands) on
// a thread of its own, from the start until the loop is destroyed. Header
// only.
class SwapLoop {
public:
    SwapLoop(const QString& first, const QString& second)
        : m_first(QFile::encodeName(first)), m_second(QFile::encodeName(second))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                if (::renameat2(AT_FDCWD, m_first.constData(), AT_FDCWD, m_second.constData(),
                                RENAME_EXCHANGE) == 0)
                    m_swaps.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    ~SwapLoop() { stop(); }
    SwapLoop(const SwapLoop&) = delete;
    SwapLoop& operator=(const SwapLoop&) = delete;

    // Ends the loop; the names stay as the last exchange left them.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    long swaps() const { return m_swaps.load(); }

private:
    QByteArray m_first, m_second;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_swaps{0};
    std::thread m_thread;
};
