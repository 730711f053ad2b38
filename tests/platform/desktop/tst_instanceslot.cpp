#include "platform/desktop/instanceslot.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// Copies of the program number themselves by lock files: the first free
// number is taken, and a copy that ends or dies frees its own.
class TestInstanceSlot : public QObject {
    Q_OBJECT

private slots:
    void copiesTakeTheFirstFreeNumber();
    void numberOfAKilledCopyIsFreed();
    void noFolderNoNumber();
};

void TestInstanceSlot::copiesTakeTheFirstFreeNumber()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto first = std::make_unique<InstanceSlot>(folder.path(), "korvalo-xcb-_0");
    InstanceSlot second(folder.path(), "korvalo-xcb-_0");
    InstanceSlot elsewhere(folder.path(), "korvalo-xcb-_1");
    QCOMPARE(first->number(), 0);
    QCOMPARE(second.number(), 1);
    // Another display has numbers of its own.
    QCOMPARE(elsewhere.number(), 0);
    first.reset();
    InstanceSlot third(folder.path(), "korvalo-xcb-_0");
    QCOMPARE(third.number(), 0);

    std::vector<std::unique_ptr<InstanceSlot>> many;
    for (int i = 0; i < InstanceSlot::MostSlots; ++i)
        many.push_back(std::make_unique<InstanceSlot>(folder.path(), "korvalo-xcb-_0"));
    QCOMPARE(many.front()->number(), 2);
    QCOMPARE(many.back()->number(), -1);
}

void TestInstanceSlot::numberOfAKilledCopyIsFreed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A copy that dies holding its number: no destructor runs in the child.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const InstanceSlot held(folder.path(), "korvalo-xcb-_0");
        ::_exit(held.number() == 0 ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(folder.filePath("korvalo-xcb-_0-0.lock")));
    InstanceSlot next(folder.path(), "korvalo-xcb-_0");
    QCOMPARE(next.number(), 0);
}

void TestInstanceSlot::noFolderNoNumber()
{
    QCOMPARE(InstanceSlot(QString(), "korvalo").number(), -1);
    QCOMPARE(InstanceSlot("/nonexistent/folder", "korvalo").number(), -1);
}

QTEST_GUILESS_MAIN(TestInstanceSlot)
#include "tst_instanceslot.moc"
