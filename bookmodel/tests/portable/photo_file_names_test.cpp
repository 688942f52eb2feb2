/*
 * Exercises PhotoNamer, which picks a file name for a new photo so that it clashes with no name
 * reserved for the book, no stem of a photo already added and nothing the caller's probe finds in
 * the folder. A namer is built with or without a probe, told the existing photos through Add, and
 * then asked through Choose, Fits or IsPhoto. IsBookOwnName is tested apart, against lists of
 * reserved and ordinary names.
 */
#include "bookmodel/portable/photo_file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each row: the book's photos, what lies in the folder, the name wanted and
// the name given.
TEST(PhotoNamer, ANewPhotoTakesNoOwnFileNoOtherStemAndNothingThatLiesThere) {
  // The last row pins the length limit: 251 + 4 makes 255 units, and adding "_0" must not lengthen
  // that, so the stem is cut to 249 (249 + 2 + 4 = 255).
  struct Row {
    const char* what;
    std::set<std::u16string> photos, lying;
    std::u16string wanted, given;
  } rows[] = {
      {"a free name", {u"a.jpg"}, {}, u"b.jpg", u"b.jpg"},
      {"the cover's name", {}, {}, u"frontcover.jpg", u"frontcover_0.jpg"},
      {"the cover's name in capitals", {}, {}, u"FrontCover.JPG", u"FrontCover_0.JPG"},
      {"the music", {}, {}, u"bgm", u"bgm_0"},
      {"the publisher image", {}, {}, u"pubimg", u"pubimg_0"},
      {"a copy kept of the data file", {}, {}, u"data_1.refused", u"data_1.refused_0"},
      {"another photo's stem", {u"IMG_1.jpg"}, {}, u"IMG_1.png", u"IMG_1_0.png"},
      {"another photo's stem, other case", {u"img_1.jpg"}, {}, u"IMG_1.PNG", u"IMG_1_0.PNG"},
      {"accented capitals fold", {u"\u00e9t\u00e9.jpg"}, {}, u"\u00c9T\u00c9.png", u"\u00c9T\u00c9_0.png"},
      {"the same name as a photo", {u"a.jpg"}, {}, u"a.jpg", u"a_0.jpg"},
      {"the next names in use", {u"a.jpg", u"a_0.png"}, {u"a_1.jpg"}, u"a.jpg", u"a_2.jpg"},
      {"a stray caption of the stem", {}, {u"x.rtf"}, u"x.jpg", u"x_0.jpg"},
      {"the longest name", {}, {std::u16string(251, u'n') + u".jpg"}, std::u16string(251, u'n') + u".jpg",
       std::u16string(249, u'n') + u"_0.jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::set<std::u16string>& lying = row.lying;
    // The probe stands in for the folder. It also reports a name as taken when a caption of the
    // same stem lies there: x.jpg is refused because of x.rtf.
    PhotoNamer namer([&](const std::u16string& name) {
      const size_t dot = name.find_last_of(u'.');
      const std::u16string caption = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".rtf";
      return lying.count(name) > 0 || lying.count(caption) > 0;
    });
    for (const std::u16string& photo : row.photos) namer.Add(photo);
    // Numbers are tried upwards until one is free: with a_0.png among the photos and a_1.jpg in
    // the folder, a.jpg becomes a_2.jpg.
    EXPECT_TRUE(namer.Choose(row.wanted) == row.given);
    EXPECT_FALSE(namer.Fits(row.given)) << "the name given is taken from now on";
  }
}

// IsPhoto compares the whole name without regard to case, while Fits compares stems. IMG_1.png is
// therefore no photo of the book and still cannot be given to a new one.
TEST(PhotoNamer, TheBookPhotosOwnNameIsAPhotoAndFitsNoNewOne) {
  PhotoNamer namer;
  namer.Add(u"IMG_1.jpg");
  EXPECT_TRUE(namer.IsPhoto(u"img_1.JPG"));
  EXPECT_FALSE(namer.IsPhoto(u"IMG_1.png"));
  EXPECT_FALSE(namer.Fits(u"IMG_1.png"));
  // The stem must match as a whole; sharing the beginning IMG_1 is no clash.
  EXPECT_TRUE(namer.Fits(u"IMG_10.png"));
  // The extension matters: layout.2 is reserved but layout.3 is not, and data is reserved but
  // data.jpg is not.
  for (const char16_t* own : {u"data", u"DATA", u"layout", u"layout.2", u"spine.jpg", u"backcover.jpg", u"add",
                              u"dra", u"cache", u"scache", u"@FrCvr@", u"data 2.refused"})
    EXPECT_TRUE(IsBookOwnName(own)) << std::string(own, own + std::char_traits<char16_t>::length(own));
  for (const char16_t* photo : {u"data.jpg", u"bgm.mp3", u"frontcover.png", u"layout.3", u"datarefused"})
    EXPECT_FALSE(IsBookOwnName(photo)) << std::string(photo, photo + std::char_traits<char16_t>::length(photo));
}

}  // namespace
