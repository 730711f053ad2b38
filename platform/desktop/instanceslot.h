#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Which copy of the program this is among those the user runs on one display:
// 0 for the first or only one. The number is held while the object lives; a
// copy that ends, or is killed, frees its number for the next one.
class InstanceSlot {
public:
    static constexpr int MostSlots = 16;

    // folder: where the lock files go (the user's runtime folder); name: what
    // tells the program and the display, as part of a file name.
    InstanceSlot(const QString& folder, const QString& name);
    ~InstanceSlot();
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    // -1 when none could be taken (no folder, or every slot in use).
    int number() const { return m_number; }

    // The slot of this copy of Korvalo on the display it shows on, taken at
    // the first call; 0 where copies share no screen (the offscreen platform).
    static int ProgramNumber();

private:
    std::unique_ptr<QLockFile> m_lock;
    int m_number = -1;
};
