/*
 * Builds new book folders out of existing books: one book divided at a spread into two, or two
 * books joined into one. Both ways copy the photos, captions and attached files first and gather
 * the matching names and records in a NewBook, which then writes the data file from them. The
 * source documents are only read. A failure stops the work where it stands and leaves what was
 * already copied, so a folder counts as a book only when the result is 1.
 */
#include "manager/storage/book_split.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/portable/book_data_file.h"
#include "bookmodel/portable/photo_file_names.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/storage_env.h"
#include "foundation/wide_text.h"

namespace {


std::wstring FileNameOf(const std::wstring& path) {
  std::wstring name;
  GetPathFileName(path, name);
  return name;
}

// A new book's folder contents as they are gathered.
struct NewBook {
  std::wstring folder;
  // One name per frame in book order. The position ties a name to its frame, so a photo without a
  // file still takes its place here.
  std::vector<std::u16string> names;
  std::vector<_SPCA> clipArts;
  std::vector<_SPADD> addFiles;
  std::vector<_SPLINK> links;
  std::vector<_SPSHAPE> shapes;

  bool Write(const _BOOKPROFILE& source) const {
    // The changes go into a copy, so the source's profile stays as it was and both halves of a
    // split start from the same one.
    auto profile = std::make_unique<_BOOKPROFILE>(source);
    profile->SetI32(profile_offset::kLedgerPhoto, -1);
    VectorSink sink;
    WriteBookDataBytes(*profile, names, INT32_MAX, clipArts, addFiles, links, shapes, sink);
    return WriteFileData(JoinPath(folder, kBookDataFileName), sink.bytes().data(), sink.bytes().size());
  }
};

bool MakeBookSubfolders(const std::wstring& folder, int edition) {
  for (const wchar_t* sub : {L"dra", L"add"}) {
    // Only editions 2 and 9 get "dra"; "add" is made for every edition. CreateDirectoryW makes one
    // level, so the book folder itself must already exist.
    if (wcscmp(sub, L"dra") == 0 && edition != 2 && edition != 9) continue;
    std::wstring path = JoinPath(folder, sub);
    if (PathExists(path) != kPathFolder && !CreateDirectoryW(path.c_str(), nullptr)) return false;
  }
  return true;
}

bool CopyIfPresent(const std::wstring& from, const std::wstring& to) {
  // False only when a copy was tried and failed. A source that is missing or is not a file counts
  // as done.
  return PathExists(from) != kPathFile || Env().CopyOneFile(from, to);
}

// Frames in book order up to the image count: the book's images.
std::vector<std::pair<int, CFrame*>> ImageFrames(const CBook& book) {
  std::vector<std::pair<int, CFrame*>> frames;
  const int count = book.GetImageCount();
  for (int s = 0; s < book.GetSpreadCount() && int(frames.size()) < count; ++s)
    for (const auto& frame : book.m_arrSpreadPages[size_t(s)]->m_arrFrames) {
      // The last spread may have more frames than images are left: with 5 images on spreads of two
      // frames the result holds spreads 0, 0, 1, 1, 2 and the sixth frame is left out. The
      // pointers stay owned by the book.
      if (int(frames.size()) >= count) break;
      frames.emplace_back(s, frame.get());
    }
  return frames;
}

// Copies the attached file of `add` from the book's "add" folder under
// `name`; the record keeps the bare name.
bool TakeAddFile(const CBook& book, _SPADD add, const std::wstring& targetFolder, const std::wstring& name,
                 std::vector<_SPADD>& out) {
  // Only the file name of the stored path is used, so a full path that names another folder still
  // leads to this book's own "add".
  std::wstring from = JoinPath(book.GetAddFolder(), FileNameOf(ToWide(add.path)));
  if (!Env().CopyOneFile(from, JoinPath(JoinPath(targetFolder, L"add"), name))) return false;
  add.path = ToU16(name);
  out.push_back(add);
  return true;
}

// Moves an object of the second book behind the first book's spreads; an
// object shown on every spread stays so, with its home spread moved.
int32_t ShiftSpread(int32_t spread, int32_t by) {
  if (spread >= 0) return spread + by;
  // A negative value marks an object shown on every spread. It is toggled to its plain home
  // spread, moved, and toggled back; adding to the marked value directly would not be sure to move
  // the home spread.
  return ToggleEverySpread(ToggleEverySpread(spread) + by);
}

// Deals one kind of record out to the two halves; the member pointer picks the list. With 10
// spreads split at 4, a record on spread 3 goes to the first book, one on 6 becomes spread 2 of
// the second, and one on 10 lies past the end and is dropped.
template <class Record>
void SplitRecords(const std::vector<std::unique_ptr<Record>>& records, int spreads, int split, NewBook& first,
                  NewBook& second, std::vector<Record> NewBook::*member) {
  for (const auto& r : records) {
    if (r->Spread() >= spreads) continue;
    if (r->Spread() < split) {
      (first.*member).push_back(*r);
    } else {
      Record moved = *r;
      moved.spread -= split;
      (second.*member).push_back(moved);
    }
  }
}

template <class Record>
void CombineRecords(const CBook& book1, const CBook& book2, const std::vector<std::unique_ptr<Record>>& first,
                    const std::vector<std::unique_ptr<Record>>& second, std::vector<Record>& out) {
  // Records past the end of book 1 are dropped, since in the combined book their numbers would
  // fall on book 2's spreads.
  for (const auto& r : first)
    if (r->Spread() < book1.GetSpreadCount()) out.push_back(*r);
  for (const auto& r : second) {
    Record moved = *r;
    moved.spread = ShiftSpread(moved.spread, book1.GetSpreadCount());
    out.push_back(moved);
  }
}

// A new book without its cover, music or layout would be a loss: a copy
// that fails fails the whole new book.
bool CopyBookSideFiles(const CBook& book, const std::wstring& folder) {
  static const wchar_t* const kFiles[] = {L"frontcover.jpg", L"spine.jpg", L"backcover.jpg",
                                          L"bgm",            L"layout",    L"layout.2"};
  for (const wchar_t* name : kFiles)
    if (!CopyIfPresent(JoinPath(book.m_strBookDir, name), JoinPath(folder, name))) return false;
  return true;
}

bool StartsWithNull(const std::wstring& name, int& number) {
  if (name.compare(0, 4, L"null") != 0) return false;
  // _wtoi stops at the first character that is no digit: "null7.jpg" gives 7, and "null" alone
  // gives 0.
  number = _wtoi(name.c_str() + 4);
  return true;
}

}  // namespace

// Spreads below `split` form the first book and the rest the second, counted from 0 again. The
// source book and its files are left in place.
int SeparateBookData(CBook& book, int split, const std::wstring& folder1, const std::wstring& folder2) {
  if (!MakeBookSubfolders(folder1, book.m_nEdition) || !MakeBookSubfolders(folder2, book.m_nEdition)) return 0;
  const int spreads = book.GetSpreadCount();
  std::unique_ptr<StorageProgress> progress = OpenProgress(spreads, false);
  NewBook first{folder1}, second{folder2};
  int lastSpread = -1;
  for (auto [spread, frame] : ImageFrames(book)) {
    NewBook& target = spread < split ? first : second;
    std::wstring name = FileNameOf(frame->m_strPhotoPath);
    // A placeholder such as "null3" has no photo file. The copy passes over it and its name is
    // still recorded, so the photos after it keep their frames.
    if (!CopyIfPresent(frame->m_strPhotoPath, JoinPath(target.folder, name))) return 0;
    if (!CopyIfPresent(frame->m_strInfoPath, JoinPath(target.folder, FileNameOf(frame->m_strInfoPath)))) return 0;
    target.names.push_back(ToU16(name));
    if (spread != lastSpread && progress) progress->SetPos(spread + 1);
    lastSpread = spread;
    FlushPaintMessages();
  }

  SplitRecords(book.m_arrClipArts, spreads, split, first, second, &NewBook::clipArts);
  SplitRecords(book.m_arrLinks, spreads, split, first, second, &NewBook::links);
  SplitRecords(book.m_arrShapes, spreads, split, first, second, &NewBook::shapes);
  for (const auto& add : book.m_arrAddFiles) {
    if (add->spread >= spreads) continue;  // its file goes once the new books are in place
    _SPADD record = *add;
    NewBook& target = record.spread < split ? first : second;
    // The spread is renumbered before TakeAddFile, which stores the record as it is handed over.
    if (record.spread >= split) record.spread -= split;
    if (!TakeAddFile(book, record, target.folder, FileNameOf(ToWide(record.path)), target.addFiles)) return 0;
  }

  // The lists are complete only now, after the copying. The side files follow, so a 0 from here on
  // can leave folders that already hold a data file.
  if (!first.Write(book.m_profile) || !second.Write(book.m_profile)) return 0;
  return CopyBookSideFiles(book, folder1) && CopyBookSideFiles(book, folder2) ? 1 : 0;
}

int CombineBookData(CBook& book1, CBook& book2, const std::wstring& folder) {
  if (!MakeBookSubfolders(folder, book1.m_nEdition)) return 0;
  std::unique_ptr<StorageProgress> progress = OpenProgress(book1.GetSpreadCount() + book2.GetSpreadCount(), true);
  NewBook combined{folder};
  int step = 0;
  // Counts spreads through both books. Without a progress window the work goes on; a false from
  // the window makes the caller return -1, which sets it apart from the 0 of a failure.
  auto advance = [&]() { return !progress || progress->SetPos(++step); };

  // Book 1: its images, then placeholders for the empty frames of its last
  // spread, so that book 2 starts on a spread of its own.
  int placeholders = 0;
  const int count1 = book1.GetImageCount();
  for (int s = 0; s < book1.GetSpreadCount(); ++s) {
    for (const auto& frame : book1.m_arrSpreadPages[size_t(s)]->m_arrFrames) {
      if (int(combined.names.size()) < count1) {
        std::wstring name = FileNameOf(frame->m_strPhotoPath);
        if (!CopyIfPresent(frame->m_strPhotoPath, JoinPath(folder, name))) return 0;
        if (!CopyIfPresent(frame->m_strInfoPath, JoinPath(folder, FileNameOf(frame->m_strInfoPath)))) return 0;
        int number = 0;
        // Keeps the next free placeholder number above those in use: an image named "null3" makes
        // the first placeholder "null4". Images fill the list before the first placeholder is
        // made, so all of their numbers have been seen by then.
        if (StartsWithNull(name, number) && number + 1 > placeholders) placeholders = number + 1;
        combined.names.push_back(ToU16(name));
      } else {
        combined.names.push_back(ToU16(L"null" + std::to_wstring(placeholders++)));
      }
    }
    if (!advance()) return -1;
    FlushPaintMessages();
  }

  const std::wstring infoExt = [&] {
    std::wstring ext;
    GetTextFileExt(book2.m_nEdition, ext);
    return ext;
  }();
  // Book 2's photos take names of their own beside book 1's: none of the
  // book's own files and no photo's stem, which names its caption.
  PhotoNamer namer([&](const std::u16string& name) {
    const std::wstring file = JoinPath(folder, ToWide(name));
    std::wstring caption = file;
    ReplacePathExt(infoExt, caption);
    return PathExists(file) != kPathMissing || PathExists(caption) != kPathMissing;
  });
  // A photo without a file leaves no trace in the folder for the check above to find, so book 1's
  // names are also given to the namer directly.
  for (size_t i = 0; i < size_t(count1) && i < combined.names.size(); ++i) namer.Add(combined.names[i]);
  int taken = 0;
  const int count2 = book2.GetImageCount();
  for (int s = 0; s < book2.GetSpreadCount(); ++s) {
    for (const auto& frame : book2.m_arrSpreadPages[size_t(s)]->m_arrFrames) {
      // Leaves only this spread's frames; later spreads still advance the progress. No
      // placeholders are needed here, as nothing follows book 2.
      if (taken >= count2) break;
      const std::wstring target = JoinPath(folder, ToWide(namer.Choose(ToU16(FileNameOf(frame->m_strPhotoPath)))));
      if (!CopyIfPresent(frame->m_strPhotoPath, target)) return 0;
      std::wstring info = target;
      // The caption takes the stem of the chosen photo name, so the two stay a pair after a
      // rename.
      ReplacePathExt(infoExt, info);
      if (!CopyIfPresent(frame->m_strInfoPath, info)) return 0;
      combined.names.push_back(ToU16(FileNameOf(target)));
      ++taken;
    }
    if (!advance()) return -1;
    FlushPaintMessages();
  }

  CombineRecords(book1, book2, book1.m_arrClipArts, book2.m_arrClipArts, combined.clipArts);
  CombineRecords(book1, book2, book1.m_arrLinks, book2.m_arrLinks, combined.links);
  CombineRecords(book1, book2, book1.m_arrShapes, book2.m_arrShapes, combined.shapes);
  const std::wstring addFolder = JoinPath(folder, L"add");
  for (const auto& add : book1.m_arrAddFiles) {
    if (add->spread >= book1.GetSpreadCount()) continue;  // its file goes once the new book is in place
    if (!TakeAddFile(book1, *add, folder, FileNameOf(ToWide(add->path)), combined.addFiles)) return 0;
  }
  for (const auto& add : book2.m_arrAddFiles) {
    _SPADD record = *add;
    record.spread = ShiftSpread(record.spread, book1.GetSpreadCount());
    std::wstring target = JoinPath(addFolder, FileNameOf(ToWide(add->path)));
    // Book 1's attachments are already in the folder, so a file of the same name gets another one
    // here. The record keeps its old path, by which TakeAddFile finds the source.
    MakeUniquePath(target);
    if (!TakeAddFile(book2, record, folder, FileNameOf(target), combined.addFiles)) return 0;
  }
  // Written last, so a stop or a failed copy above ends before this data file exists. The combined
  // book takes its profile from book 1.
  return combined.Write(book1.m_profile) ? 1 : 0;
}
