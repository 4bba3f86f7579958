/*
 * Writes the packed archive: one record per source file, in the order of the list, then an end
 * record. Files are cut into pieces that an OrderedWork queue encodes in parallel, while
 * WriteArchive takes the results in order and hands them to the RecordWriter, which alone touches
 * the output. A large file arrives block by block, so its header is first written with blanks and
 * filled in after the last block. A file equal to an earlier one becomes a reference to that
 * record's offset. The solid method takes none of this path and goes to WriteSolidArchive.
 */
#include "pack/ArchiveStream.h"
#include "pack/BlockDeflate.h"
#include "pack/Duplicates.h"
#include "pack/FileBytes.h"
#include "pack/OrderedWork.h"
#include "pack/PackError.h"
#include "pack/SolidArchive.h"
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveWriter.h"
#include <algorithm>
#include <zlib.h>

namespace {

// A file up to the block size, one block of a larger one, or a file whose bytes an earlier one
// has, which is not encoded at all.
struct Piece {
    size_t file;
    uint32_t block;
    bool inBlocks;
    // Also true for whole files and references, because WriteArchive counts a file as done when it
    // meets this flag.
    bool lastBlock;
    bool reference;
};

// At most one member is filled, depending on the piece; a reference leaves both empty.
struct PieceResult {
    StoredEntry entry;  // a whole file
    StoredBlock block;  // a block
};

// Keeps the file order and puts the blocks of a file next to each other, ascending. RecordWriter
// depends on that, since it holds the state of a single open record.
std::vector<Piece> CutIntoPieces(const std::vector<SourceFile>& files, Method method,
                                 const std::vector<size_t>& sameAs)
{
    std::vector<Piece> pieces;
    for (size_t i = 0; i < files.size(); ++i) {
        if (sameAs[i] != kDistinct || !IsEncodedInBlocks(files[i].size, method)) {
            pieces.push_back({i, 0, false, true, sameAs[i] != kDistinct});
            continue;
        }
        // Rounds up: with a block size of B, a file of 2B + 1 bytes gives 3B / B = 3 blocks, the
        // last holding one byte.
        uint64_t count = (files[i].size + BlockDeflate::kBlockSize - 1) / BlockDeflate::kBlockSize;
        for (uint64_t block = 0; block < count; ++block)
            pieces.push_back({i, uint32_t(block), true, block + 1 == count, false});
    }
    return pieces;
}

// What a piece holds while it waits to be written: its input, and its stored bytes, which are
// about as many or fewer. Every piece counts for a little, so that empty files do not pile up.
constexpr uint64_t kSmallestCost = 4096;
constexpr uint64_t kBudgetPerJob = kPiecesInFlightPerJob * BlockDeflate::kBlockSize;

uint64_t PieceCost(const std::vector<SourceFile>& files, const Piece& piece)
{
    // The last block is charged as a full one, however short. A reference or a file of 100 bytes
    // costs 4096, a whole file of 10000 bytes costs 10000.
    uint64_t size = piece.inBlocks ? BlockDeflate::kBlockSize : piece.reference ? 0 : files[piece.file].size;
    return std::max(size, kSmallestCost);
}

// Run by the queue's jobs, so it only reads the shared lists and settings and writes to the result
// and state it was given.
void EncodePiece(const std::vector<SourceFile>& files, const EncodeSettings& settings, const Piece& piece,
                 PieceResult& result, EncoderState& state)
{
    const SourceFile& file = files[piece.file];
    if (piece.reference)
        return;
    if (piece.inBlocks) {
        result.block =
            EncodeBlock(file, piece.block, settings.method, settings.level, state.runs, state.compressors);
        return;
    }
    std::vector<uint8_t> data;
    ReadFileRange(file.path, file.displayName, 0, size_t(file.size), data);
    result.entry =
        EncodeEntry(std::move(data), settings.method, settings.level, state.runs, state.compressors);
}

// The records as they are written: a record in blocks keeps its place and its running checks
// until its last block is in.
class RecordWriter {
public:
    // Keeps references to the output and the settings, which must outlive the writer.
    RecordWriter(SpillFile& out, const EncodeSettings& settings, size_t files)
        : out(out), settings(settings), recordOffsets(files)
    {
    }

    void WriteWhole(size_t index, const SourceFile& file, const StoredEntry& entry)
    {
        recordOffsets[index] = out.Size();
        std::vector<uint8_t> bytes;
        ArchiveFormat::AppendRecordHeader(
            bytes, Header(file, entry.method, uint32_t(entry.stored.size()), entry.size, entry.crc),
            file.name.data());
        out.Append(bytes.data(), bytes.size());
        out.Append(entry.stored.data(), entry.stored.size());
        CheckLimit(file, out.Size());
    }

    // The original's record must be written already, or its offset would still be 0. Duplicates
    // point to earlier files and records go out in list order, so it is.
    void WriteReference(size_t index, const SourceFile& file, size_t original)
    {
        recordOffsets[index] = out.Size();
        std::vector<uint8_t> bytes;
        ArchiveFormat::AppendReference(bytes, file.name.data(), uint32_t(file.name.size()),
                                       uint32_t(file.size), file.modified, uint32_t(recordOffsets[original]));
        out.Append(bytes.data(), bytes.size());
        CheckLimit(file, out.Size());
    }

    // The blocks of a file must come in order from 0, with no other record in between, because the
    // offsets and checksums kept here belong to one record.
    void WriteBlock(size_t index, const SourceFile& file, const Piece& piece, const StoredBlock& block)
    {
        if (piece.block == 0) {
            recordOffsets[index] = out.Size();
            Begin(file);
        }
        Append(block.stored, block.storedCrc);
        // The combine functions join the checksum so far with that of the next part, using only
        // the part's length. The jobs can thus sum their blocks separately, and nothing is read
        // again here.
        rawCrc = uint32_t(crc32_combine(rawCrc, block.inputCrc, block.inputSize));
        adler = uint32_t(adler32_combine(adler, block.inputAdler, block.inputSize));
        // Auto still falls back to raw if zlib ends up no smaller.
        CheckLimit(file, dataOffset + (settings.method == Method::Auto ? std::min(storedSize, file.size)
                                                                       : storedSize));
        if (piece.lastBlock)
            Finish(file);
    }

    void WriteEnd()
    {
        std::vector<uint8_t> end;
        ArchiveFormat::AppendEndRecord(end);
        out.Append(end.data(), end.size());
    }

private:
    // With these two methods the blocks form one zlib stream: Begin puts its header in front and
    // Finish its Adler-32 behind.
    bool Zlib() const { return settings.method == Method::Auto || settings.method == Method::Zlib; }

    static ArchiveFormat::RecordHeader Header(const SourceFile& file, uint32_t method, uint32_t storedSize,
                                              uint32_t size, uint32_t crc)
    {
        return {method, storedSize, size, crc, file.modified, uint32_t(file.name.size())};
    }

    void Begin(const SourceFile& file)
    {
        headerOffset = out.Size();
        std::vector<uint8_t> bytes;
        // Method, sizes and checksum are not known yet and stand as zeros. The name is final, so
        // the data can start right after it.
        ArchiveFormat::AppendRecordHeader(bytes, Header(file, 0, 0, 0, 0), file.name.data());
        out.Append(bytes.data(), bytes.size());
        dataOffset = out.Size();
        storedSize = 0;
        storedCrc = rawCrc = 0;
        // Adler-32 of no bytes is 1, while the CRC-32 of no bytes is 0.
        adler = 1;
        if (Zlib()) {
            std::vector<uint8_t> header;
            BlockDeflate::AppendZlibHeader(header, std::min(settings.level, kHighestBlockLevel));
            // Goes through Append, so that the stream header counts in the stored size and
            // checksum like the blocks do.
            Append(header, uint32_t(crc32(0, header.data(), uInt(header.size()))));
        }
    }

    void Append(const std::vector<uint8_t>& bytes, uint32_t crc)
    {
        out.Append(bytes.data(), bytes.size());
        storedCrc = uint32_t(crc32_combine(storedCrc, crc, z_off_t(bytes.size())));
        storedSize += bytes.size();
    }

    void Finish(const SourceFile& file)
    {
        uint32_t method =
            settings.method == Method::Run ? ArchiveFormat::kMethodRun : ArchiveFormat::kMethodZlib;
        // The check value has to be added before the sizes are compared below, since it is part of
        // the stored size.
        if (Zlib()) {
            std::vector<uint8_t> check;
            BlockDeflate::AppendAdler32(check, adler);
            Append(check, uint32_t(crc32(0, check.data(), uInt(check.size()))));
        }
        // A raw record is marked by kMethodRun and equal sizes, so coded data of exactly the
        // file's size may not stay. For a file of 3000000 bytes, 3000000 stored means raw with any
        // method; 3000500 means raw with Auto, but stays coded with Zlib or Run.
        bool raw = storedSize == file.size || (settings.method == Method::Auto && storedSize > file.size);
        // With Store the bytes in place are already the file's own.
        if (raw && settings.method != Method::Store)
            RewriteRaw(file);
        if (raw) {
            method = ArchiveFormat::kMethodRun;
            storedCrc = rawCrc;
        }
        CheckLimit(file, out.Size());
        std::vector<uint8_t> bytes;
        ArchiveFormat::AppendRecordHeader(
            bytes, Header(file, method, uint32_t(storedSize), uint32_t(file.size), storedCrc),
            file.name.data());
        // Overwrites only the fixed part of the header; the name behind it has been right since
        // Begin.
        out.WriteAt(headerOffset, bytes.data(), ArchiveFormat::kRecordHeaderSize);
    }

    // The coding came out no smaller than the file: the file's own bytes take its place.
    void RewriteRaw(const SourceFile& file)
    {
        // Drops the coded data together with its zlib header and check, but keeps the record
        // header and name. This works because the record is still the last thing in the output.
        out.Truncate(dataOffset);
        std::vector<uint8_t> buffer;
        uint32_t crc = 0;
        for (uint64_t done = 0; done < file.size;) {
            // One block at a time, so that a large file is not held in memory whole.
            size_t span = size_t(std::min<uint64_t>(BlockDeflate::kBlockSize, file.size - done));
            ReadFileRange(file.path, file.displayName, done, span, buffer);
            crc = uint32_t(crc32(crc, buffer.data(), uInt(span)));
            out.Append(buffer.data(), span);
            done += span;
        }
        // The file is read a second time here. If its bytes differ from those the jobs encoded,
        // rawCrc, which becomes the record's checksum, would not fit them.
        if (crc != rawCrc)
            throw PackError(file.displayName + ": the file changed while it was packed");
        storedSize = file.size;
    }

    // Takes the end of the data so far and adds the end record, so that there is room left for
    // WriteEnd, which does not check.
    void CheckLimit(const SourceFile& file, uint64_t end) const
    {
        if (end + ArchiveFormat::kEndRecordSize > settings.maxArchiveSize)
            throw PackError(file.displayName + ": the archive grows to 4 GiB or more here; sizes are 32-bit");
    }

    SpillFile& out;
    const EncodeSettings& settings;
    // From here down to adler is the state of the one record in blocks that is open; Begin sets
    // all of it anew.
    uint64_t headerOffset = 0;
    uint64_t dataOffset = 0;
    uint64_t storedSize = 0;
    // Covers the bytes as stored, including the zlib header and check, whereas rawCrc and adler
    // cover the file's own bytes.
    uint32_t storedCrc = 0;
    uint32_t rawCrc = 0;
    uint32_t adler = 1;
    std::vector<uint64_t> recordOffsets;  // where each file's record starts, for references to it
};

}  // namespace

// Returns the size of the output. The byte count given to progress is of input, with a reference
// counted at its file's full size, so the totals grow even where hardly anything is written.
uint64_t WriteArchive(const std::vector<SourceFile>& files, const EncodeSettings& settings, SpillFile& out,
                      const std::function<void(size_t, uint64_t)>& progress)
{
    if (settings.method == Method::Solid)
        return WriteSolidArchive(files, settings, out, progress);
    std::vector<size_t> sameAs = FindDuplicates(files);
    const std::vector<Piece> pieces = CutIntoPieces(files, settings.method, sameAs);
    // No more jobs than pieces and at least one: 8 jobs for 3 pieces gives 3, and an empty file
    // list or a setting of 0 gives 1.
    unsigned jobs =
        std::max(1u, std::min<unsigned>(settings.jobs, unsigned(std::max<size_t>(pieces.size(), 1))));
    // The functions passed in hold the pieces by reference. The queue is declared after them and
    // so is destroyed before them.
    OrderedWork<PieceResult, EncoderState> queue(
        pieces.size(), jobs, jobs * kBudgetPerJob, [&](size_t i) { return PieceCost(files, pieces[i]); },
        [&](size_t i, PieceResult& result, EncoderState& state) {
            EncodePiece(files, settings, pieces[i], result, state);
        });
    RecordWriter writer(out, settings, files.size());
    size_t filesDone = 0;
    uint64_t bytesDone = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        const SourceFile& file = files[piece.file];
        PieceResult result = queue.Take(i, [&] { progress(filesDone, bytesDone); });
        if (piece.reference) {
            // Nothing was encoded for this piece, so its result is not looked at.
            writer.WriteReference(piece.file, file, sameAs[piece.file]);
            bytesDone += file.size;
        } else if (piece.inBlocks) {
            writer.WriteBlock(piece.file, file, piece, result.block);
            bytesDone += result.block.inputSize;
        } else {
            writer.WriteWhole(piece.file, file, result.entry);
            bytesDone += result.entry.size;
        }
        if (piece.lastBlock)
            ++filesDone;
    }
    writer.WriteEnd();
    progress(filesDone, bytesDone);
    return out.Size();
}
