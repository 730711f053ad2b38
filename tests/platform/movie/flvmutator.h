#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

// Broken movies made from intact ones, reproducibly from a seed: bit flips,
// cuts, tag sizes of 0 and 0xffffff, a corrupt onMetaData, changed codec ids,
// and files of another kind named .flv.
class FlvMutator {
public:
    struct Mutant {
        QByteArray bytes;
        QString description;
        // Not an FLV at all: the movie must refuse it, showing no frame.
        bool notFlv = false;
    };

    // flvs: intact FLV files; others: files of other kinds (a Matroska movie, playlists,
    // EDL, ffconcat texts), each with a name for the descriptions.
    FlvMutator(std::uint32_t seed, QList<QByteArray> flvs, QList<QPair<QString, QByteArray>> others);

    // The kinds take turns, so even a short run makes every kind.
    Mutant next();

    // Offsets of the tags of an FLV file, at each tag's type byte.
    static QList<qsizetype> TagOffsets(const QByteArray& flv);

private:
    enum Kind { BitFlips, Cut, TagSizeZero, TagSizeMax, CorruptMetaData, CodecChange, OtherKind, KindCount };

    qsizetype pick(qsizetype size) { return qsizetype(m_random() % std::uint64_t(qMax<qsizetype>(size, 1))); }
    qsizetype pickTag(const QByteArray& flv, int type = 0);
    void flipBits(Mutant& mutant);
    void cut(Mutant& mutant);
    void setTagSize(Mutant& mutant, std::uint32_t size);
    void corruptMetaData(Mutant& mutant);
    void changeCodec(Mutant& mutant);

    std::mt19937_64 m_random;
    QList<QByteArray> m_flvs;
    QList<QPair<QString, QByteArray>> m_others;
    int m_made = 0;
};
