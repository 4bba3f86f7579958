#include "core/Win32.h"
#include "install/CopyEntry.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Format.h"
#include "install/CopyMeter.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "payload/format/EntryName.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"
#include "writing/BackgroundWriter.h"
#include "writing/FilePlacement.h"
#include "writing/FileReplacement.h"

Str RetryQuestion(int32_t code, const Str& destination)
{
    switch (code) {
        case ERROR_DISK_FULL:
            return Str::FromText(kDiskFull.Text());
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return StrFormat(kInUse.Text(), FormatArg::Text(destination));
        default:
            return Str();
    }
}

namespace {

void AskRetry(InstallProgress& progress, const Str& question)
{
    Choice choice = progress.Ask(question.Text(), gInstall.title.Text(), kRetryButtons, AlertIcon::Error);
    if (choice != Choice::Retry)
        throw Cancelled();
}

// An entry whose bytes would not fit one piece is decoded again for every attempt, piece by piece
// straight into its file, so that memory stays at one piece whatever the file's size.
bool IsLarge(const PayloadEntry& entry)
{
    return entry.size > ArchiveFormat::PieceDecoder::kOutputPiece ||
           entry.storedSize > ArchiveFormat::PieceDecoder::kOutputPiece;
}

// Hands the decoded pieces to the file and tells a failure of the destination, which the user may
// mend, from one of the payload, which they cannot. Every piece written counts on the meter, which
// may end the copy there with Abort.
class ReplacementSink : public ArchiveFormat::PieceSink {
public:
    ReplacementSink(FileReplacement& replacement, bool& failed, CopyMeter* meter)
        : replacement(replacement), failed(failed), meter(meter)
    {
    }

    void Take(const uint8_t* data, uint32_t size) override
    {
        try {
            replacement.Write(data, size);
        } catch (const Error&) {
            failed = true;
            throw;
        }
        if (meter)
            meter->Advance(size);
    }

private:
    FileReplacement& replacement;
    bool& failed;
    CopyMeter* meter;
};

// The replacement goes out of scope before a question is asked: a file given up, after a full disk,
// a damaged entry or a Cancel, leaves nothing half-written.
void CopyLargeEntry(InstallProgress& progress, const Str& entryName, const Str& destination, CopyMeter* meter)
{
    for (;;) {
        Str question;
        bool decoding = false;
        bool writeFailed = false;
        if (meter)
            meter->Restart();
        try {
            FileReplacement replacement(destination, 0);
            ReplacementSink sink(replacement, writeFailed, meter);
            decoding = true;
            PayloadArchive::ReadEntryInPieces(entryName.Text(), entryName.Length(), sink);
            decoding = false;
            replacement.Complete(&PayloadArchive::lastEntryTime);
            return;
        } catch (const Error& error) {
            if (decoding && !writeFailed)
                throw;
            question = RetryQuestion(error.Code(), destination);
            if (question.IsNull())
                throw;
        }
        AskRetry(progress, question);
    }
}

}  // namespace

bool IsInstallableName(const Str& name)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "entry names are UTF-16");
    return ArchiveFormat::IsSafeEntryName(reinterpret_cast<const char16_t*>(name.Text()),
                                          uint32_t(name.Length()));
}

void RetryWhileAsked(InstallProgress& progress, const Str& destination, const std::function<void()>& attempt)
{
    for (;;) {
        Str question;
        try {
            attempt();
            return;
        } catch (const Error& error) {
            question = RetryQuestion(error.Code(), destination);
            if (question.IsNull())
                throw;
        }
        AskRetry(progress, question);
    }
}

void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination)
{
    ByteArray buffer;
    CopyEntry(progress, entryName, destination, buffer);
}

void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination, ByteArray& buffer,
               CopyMeter* meter)
{
    if (!IsInstallableName(entryName))
        throw CrcError(entryName.Text());
    PayloadEntry entry;
    if (PayloadArchive::Find(entryName.Text(), entryName.Length(), entry) && IsLarge(entry)) {
        CopyLargeEntry(progress, entryName, destination, meter);
        return;
    }
    PayloadArchive::ReadEntry(entryName.Text(), entryName.Length(), buffer);
    // The code decides, not the class: any Error with one of the asked-about codes gets the question.
    // Every retry writes the same bytes again.
    RetryWhileAsked(progress, destination, [&] { WriteFileReplacing(destination, buffer); });
    buffer.Resize(0);
}

void CopyEntryInBackground(InstallProgress& progress, const Str& entryName, const Str& destination,
                           ByteArray& buffer, CopyMeter& meter, BackgroundWriter* writer, int32_t tag)
{
    PayloadEntry entry;
    if (!writer || !IsInstallableName(entryName) ||
        !PayloadArchive::Find(entryName.Text(), entryName.Length(), entry) || IsLarge(entry)) {
        CopyEntry(progress, entryName, destination, buffer, &meter);
        return;
    }
    PayloadArchive::ReadEntry(entryName.Text(), entryName.Length(), buffer);
    writer->Write(destination, buffer.Data(), uint32_t(buffer.Count()), PayloadArchive::lastEntryTime, tag);
    buffer.Resize(0);
}
