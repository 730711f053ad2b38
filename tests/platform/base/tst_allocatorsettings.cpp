#include "platform/base/allocatorsettings.h"

#include <QtTest>

#include <latch>
#include <malloc.h>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVALO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVALO_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// Written to, so that the compiler does not leave the block out.
void* Allocate(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    if (block)
        static_cast<volatile char*>(block)[0] = 1;
    return block;
}

int Arenas()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    const int arenas = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
    std::free(text);
    return arenas;
}

} // namespace

class TestAllocatorSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void blockFreedAfterALargerOneGoesBack();
    void threadsShareTwoArenas();
};

void TestAllocatorSettings::initTestCase()
{
#ifdef KORVALO_OWN_ALLOCATOR
    QSKIP("the sanitizer's allocator stands in for glibc's");
#endif
    TuneAllocator();
}

// A movie's end frees frames of some MB; a block of 1 MB made after that
// must still be a mapping of its own, given back to the system when freed,
// not taken from an arena whose pages stay.
void TestAllocatorSettings::blockFreedAfterALargerOneGoesBack()
{
    std::free(Allocate(8 << 20));
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* block = Allocate(1 << 20);
    QVERIFY(block);
    const std::size_t mapped = mallinfo2().hblkhd;
    std::free(block);
    QVERIFY2(mapped >= mappedBefore + (1 << 20),
             qPrintable(QStringLiteral("mapped blocks %1 -> %2 bytes").arg(mappedBefore).arg(mapped)));
    QCOMPARE(mallinfo2().hblkhd, mappedBefore);
}

// Threads alive at once, as a movie's, get no arena each.
void TestAllocatorSettings::threadsShareTwoArenas()
{
    constexpr int Threads = 6;
    std::latch allocated(Threads + 1);
    std::latch done(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&] {
            void* block = Allocate(4096);
            allocated.count_down();
            done.wait();
            std::free(block);
        });
    }
    allocated.arrive_and_wait();
    const int arenas = Arenas();
    done.count_down();
    for (std::thread& thread : threads)
        thread.join();
    QVERIFY2(arenas >= 1 && arenas <= 2, qPrintable(QStringLiteral("%1 arenas").arg(arenas)));
}

QTEST_GUILESS_MAIN(TestAllocatorSettings)
#include "tst_allocatorsettings.moc"
