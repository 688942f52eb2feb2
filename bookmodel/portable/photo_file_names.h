// The names photos take in a book folder. A photo shares the folder with
// the book's own files, and its caption is named by its stem: a photo named
// like one of those files, or with another photo's stem, would take over
// the cover, the music or the other photo's caption. Every road that brings
// photos into a book folder names them here.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

// The names a book folder keeps for its own files and folders, in any case:
// the data file and the copies kept of it ("data*.refused"), covers, spine,
// music, layouts, the publisher image, the cover markers, "add", "dra",
// "cache", "scache".
bool IsBookOwnName(const std::u16string& name);
// "data*.refused": a copy of the data file kept aside by a save.
bool IsKeptDataCopyName(const std::u16string& name);

// A name compared as the file system compares names: letters of the common
// alphabets (Latin, Greek, Cyrillic, full-width Latin) folded to lower case.
std::u16string FoldedName(const std::u16string& name);

class PhotoNamer {
 public:
  // `taken` says whether a name is in use in the folder (a file there, or
  // its caption file); empty: nothing is.
  explicit PhotoNamer(std::function<bool(const std::u16string&)> taken = {}) : taken_(std::move(taken)) {}

  // A photo of the book, under its file name: its stem is used from now on.
  void Add(const std::u16string& name);
  // Whether a photo of the book has this very name.
  bool IsPhoto(const std::u16string& name) const;
  // Whether a new photo may have this name: none of the book's own names
  // and no photo's stem.
  bool Fits(const std::u16string& name) const;
  // `wanted` when it fits and is not taken, else the first of stem "_0",
  // "_1"... before the extension that is; added as a photo of the book.
  std::u16string Choose(const std::u16string& wanted);

 private:
  std::function<bool(const std::u16string&)> taken_;
  std::unordered_set<std::u16string> names_, stems_;
};
