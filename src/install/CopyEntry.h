#pragma once
#include <functional>
#include "core/Array.h"
#include <stdint.h>
#include "core/Str.h"

class BackgroundWriter;
class CopyMeter;
class InstallProgress;

// True when the payload entry name stays inside the installation folder and names what it says
// once Windows has read it: the rule that the packer applies when it builds an installer.
bool IsInstallableName(const Str& name);

// The question for a write that failed with code: the disk-full text for ERROR_DISK_FULL, the
// in-use text naming destination for ERROR_ACCESS_DENIED and ERROR_SHARING_VIOLATION, and null
// for every other code, which no retry can mend.
Str RetryQuestion(int32_t code, const Str& destination);

// Decodes the payload entry and writes it to destination. A full disk or a destination that is in
// use or not writable asks the user, through progress, to retry or cancel; Cancel raises
// Abort. Every other failure is raised unchanged; a name that IsInstallableName refuses is a
// CrcError with the name, raised before anything is read or written.
void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination);
// The same with the caller's decode buffer, which is empty again when it returns but keeps its
// block, so that a copy list takes one block the size of its largest entry instead of one per file.
// A large entry, written in pieces, counts every piece on meter, if one is given.
void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination, ByteArray& buffer,
               CopyMeter* meter = nullptr);
// The same for a destination that does not exist, in a copy that goes on meanwhile: a small
// entry is decoded here and handed to writer under tag; its failure, if any, shows up there and
// the caller writes it again with CopyEntry. A large entry, or any entry without a writer, is
// copied as CopyEntry copies it.
void CopyEntryInBackground(InstallProgress& progress, const Str& entryName, const Str& destination,
                           ByteArray& buffer, CopyMeter& meter, BackgroundWriter* writer, int32_t tag);
// Runs attempt until it succeeds. A failure that the user can mend (a full disk, a destination in
// use or not writable) asks, naming destination, to retry or cancel; Cancel raises Cancelled. Every
// other failure is raised unchanged.
void RetryWhileAsked(InstallProgress& progress, const Str& destination, const std::function<void()>& attempt);
