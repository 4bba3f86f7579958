#include "core/Win32.h"
#include "install/CopyLists.h"
#include <wchar.h>
#include <algorithm>
#include <initializer_list>
#include "core/Format.h"
#include "core/NameIndex.h"
#include "files/Path.h"
#include "install/CopyEntry.h"
#include "payload/PayloadArchive.h"

namespace {

bool IsFolderSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/' || c == L':';
}

bool MatchFrom(const wchar_t* name, const wchar_t* nameEnd, const wchar_t* pattern, const wchar_t* patternEnd)
{
    while (pattern != patternEnd) {
        if (*pattern != L'*') {
            if (name == nameEnd || ToUpperChar(*name) != ToUpperChar(*pattern))
                return false;
            name++;
            pattern++;
            continue;
        }
        // A star facing a separator stands for nothing, so a leading star stays within one folder level.
        if (name != nameEnd && IsFolderSeparator(*name)) {
            pattern++;
            continue;
        }
        for (;;) {
            if (MatchFrom(name, nameEnd, pattern + 1, patternEnd))
                return true;
            if (name == nameEnd)
                return false;
            name++;
        }
    }
    return true;
}

// listed holds the names of list, so that a list of thousands is not searched name by name.
void AppendUnlessListed(StrArray& list, NameIndex& listed, const Str& name)
{
    if (listed.Add(name, list.Count()))
        list.Append(name);
}

// Shortest first, names of equal length in their order: what repeated passes of adjacent swaps of a
// longer name before a shorter one give, in n log n.
StrArray SortedByLength(const StrArray& names)
{
    const Str* items = names.Data();
    InlineArray<int32_t> order;
    order.Resize(names.Count());
    for (int32_t i = 0; i < names.Count(); i++)
        order.Data()[i] = i;
    std::stable_sort(order.Data(), order.Data() + order.Count(),
                     [items](int32_t a, int32_t b) { return items[a].Length() < items[b].Length(); });
    StrArray sorted;
    sorted.Create();
    for (int32_t i = 0; i < order.Count(); i++)
        sorted.Append(items[order.Data()[i]]);
    return sorted;
}

}  // namespace

bool MatchPattern(const Str& name, const Str& pattern)
{
    return MatchFrom(name.Text(), name.Text() + name.Length(), pattern.Text(),
                     pattern.Text() + pattern.Length());
}

StrArray FilterNames(const StrArray& names, const Str& pattern)
{
    StrArray result;
    result.Create();
    for (int32_t i = 0; i < names.Count(); i++) {
        Str name = names.At(i);
        if (MatchPattern(name, pattern))
            result.Append(name);
    }
    return result;
}

StrArray BuildCopyList(const StrArray& names, const Str& copyFiles)
{
    StrArray result;
    result.Create();
    NameIndex listed;
    const wchar_t* text = copyFiles.Text();
    int32_t length = copyFiles.Length();
    int32_t start = 0;
    while (start < length) {
        int32_t end = start;
        while (end < length && text[end] != L'|')
            end++;
        if (end > start) {
            Str item = Str::FromText(text + start, end - start);
            if (wmemchr(item.Text(), L'*', size_t(item.Length()))) {
                StrArray selected = FilterNames(names, item);
                for (int32_t i = 0; i < selected.Count(); i++)
                    AppendUnlessListed(result, listed, selected.Data()[i]);
            } else {
                AppendUnlessListed(result, listed, item);
            }
        }
        start = end + 1;
    }
    return result;
}

StrArray BuildCopyList(const Str& copyFiles)
{
    return BuildCopyList(PayloadArchive::ListNames(), copyFiles);
}

StrArray PrefixAll(const Str& base, const StrArray& names)
{
    Str folder = WithTrailingSeparator(base);
    StrArray result;
    result.Create();
    for (int32_t i = 0; i < names.Count(); i++)
        result.Append(Str::Concat(folder, names.At(i)));
    return result;
}

// A name that would lead outside the installation folder gets no folders: it fails when it is copied,
// and nothing may have been created for it before.
StrArray BuildDirectoryList(const StrArray& names)
{
    StrArray result;
    result.Create();
    NameIndex listed;
    for (int32_t i = 0; i < names.Count(); i++) {
        Str name = names.At(i);
        if (!IsInstallableName(name))
            continue;
        // A folder listed already came with all its parents.
        for (Str folder = FolderOf(name); folder.Length() > 1; folder = ParentFolder(folder)) {
            if (!listed.Add(folder, result.Count()))
                break;
            result.Append(folder);
        }
    }
    return SortedByLength(result);
}

void SortShortestFirst(StrArray& folders)
{
    folders = SortedByLength(folders);
}

StrArray UniteLists(const StrArray& first, const StrArray& second)
{
    StrArray result;
    result.Create();
    NameIndex listed;
    for (const StrArray* list : {&first, &second}) {
        for (int32_t i = 0; i < list->Count(); i++)
            if (listed.Add(list->At(i), result.Count()))
                result.Append(list->At(i));
    }
    return result;
}
