// One tag per case, with the row it must give in English and in Japanese,
// typed from the EXIF tables (value texts, units, formats).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/portable/exif_test_builder.h"

namespace exiftest {

// Builds EXIF test data and states the rows expected from it. ValueCases pairs a function that
// makes one directory entry with its label and value text in two languages, and Where picks the
// directory the entry goes into. CaseTiff wraps one such entry in a TIFF and AllCasesTiff puts the
// whole table into one, while CameraTiff and CameraPhoto assemble a fixed set of tags like a
// camera's. In each TIFF one Tiff object, created for the wanted byte order, makes the entries,
// then the pointers to the sub-directories, and last the finished bytes in Build.
enum class Where { kMain, kExif };

// A case holds a recipe, not bytes, so the same case can be built in both byte orders and either
// alone or among others.
struct ValueCase {
  const char* name;
  Where where;
  // Called with the Tiff that will also build the file, so the entry matches that file's byte
  // order. CaseTiff and AllCasesTiff each pass in the Tiff they made from their own big argument.
  std::function<Entry(const Tiff&)> make;
  // Label and value belong together for each language. A case without a row leaves all four texts
  // empty, so keep them all empty when adding one.
  std::u16string enLabel, enValue, jaLabel, jaValue;  // no row when the values are empty
};

// The APEX tags need working out. An aperture of 4.97 gives 2^(4.97/2) = 5.6, hence F5.6, and 3
// gives 2^1.5 = 2.83, hence F2.8. A shutter speed of 7.97 gives 2^7.97 = 250.7, and the expected
// text is 1/250, the whole part and not the nearest 251. A speed of 1 is 1/2 second, and -1 turns
// the fraction over into 2 seconds. Exposure time is a plain fraction brought down to 1 over a
// whole number: 10/1740 becomes 1/174.
inline std::vector<ValueCase> ValueCases() {
  // The format is part of a case, since it changes what the same bits mean: 0xFFFF as SSHORT is -1
  // and has a text, but as SHORT it is 65535 and comes out as a number. Likewise 0xFFFD as SSHORT
  // is -3. Blanks count too: flash 0x99 is expected as 153 with a blank in front. In the Software
  // case the tab, 0x01 and 0xE9 vanish while both blanks stay, so two blanks stand before the 9. A
  // zero denominator is expected as 1.79769e+308, the largest double.
  return {
      {"exposure 1/250", Where::kExif, [](const Tiff& t) { return t.Rational(0x829A, 1, 250); },
       u"Exposure time", u"1/250 seconds", u"露出時間", u"1/250 秒"},
      {"exposure 10/1740 as a camera writes it", Where::kExif,
       [](const Tiff& t) { return t.Rational(0x829A, 10, 1740); },
       u"Exposure time", u"1/174 seconds", u"露出時間", u"1/174 秒"},
      {"exposure 2/1", Where::kExif, [](const Tiff& t) { return t.Rational(0x829A, 2, 1); },
       u"Exposure time", u"2 seconds", u"露出時間", u"2 秒"},
      {"exposure 0", Where::kExif, [](const Tiff& t) { return t.Rational(0x829A, 0, 1); },
       u"Exposure time", u"0 seconds", u"露出時間", u"0 秒"},
      {"aperture 4.97", Where::kExif, [](const Tiff& t) { return t.Rational(0x9202, 497, 100); },
       u"Aperture", u"F5.6", u"絞り値", u"F5.6"},
      {"max aperture 3.0", Where::kExif, [](const Tiff& t) { return t.Rational(0x9205, 3, 1); },
       u"Max aperture", u"F2.8", u"レンズ最小Ｆ値", u"F2.8"},
      {"aperture as SRATIONAL", Where::kExif, [](const Tiff& t) { return t.SRational(0x9202, 497, 100); },
       u"Aperture", u"format error 001A", u"絞り値", u"format error 001A"},
      {"shutter speed 7.97", Where::kExif, [](const Tiff& t) { return t.SRational(0x9201, 797, 100); },
       u"Shutter speed", u"1/250 seconds", u"シャッタースピード", u"1/250 秒"},
      {"shutter speed 1 is half a second", Where::kExif, [](const Tiff& t) { return t.SRational(0x9201, 1, 1); },
       u"Shutter speed", u"1/2 seconds", u"シャッタースピード", u"1/2 秒"},
      {"shutter speed -1 is two seconds, unit run on", Where::kExif,
       [](const Tiff& t) { return t.SRational(0x9201, -1, 1); },
       u"Shutter speed", u"2seconds", u"シャッタースピード", u"2秒"},
      {"shutter speed as RATIONAL", Where::kExif, [](const Tiff& t) { return t.Rational(0x9201, 797, 100); },
       u"Shutter speed", u"format error 0035", u"シャッタースピード", u"format error 0035"},
      {"focal length 6200/1000", Where::kExif, [](const Tiff& t) { return t.Rational(0x920A, 6200, 1000); },
       u"Focal length", u"6.2 mm", u"レンズ焦点距離", u"6.2 ミリメーター"},
      {"focal length 0", Where::kExif, [](const Tiff& t) { return t.Rational(0x920A, 0, 1); },
       u"Focal length", u"0 mm", u"レンズ焦点距離", u"0 ミリメーター"},
      {"F-number 28/10", Where::kExif, [](const Tiff& t) { return t.Rational(0x829D, 28, 10); },
       u"Fnumber", u"2.8", u"Fナンバー", u"2.8"},
      {"F-number as FLOAT", Where::kExif, [](const Tiff& t) { return t.Raw(0x829D, FLOAT, 1, t.U32(0x40300000)); },
       u"Fnumber", u"format error 000B", u"Fナンバー", u"format error 000B"},
      {"orientation 6", Where::kMain, [](const Tiff& t) { return t.Short(0x0112, 6); },
       u"Orientation", u"right top", u"画像方向", u"0番目の行：右、0番目の列：上"},
      {"orientation 9", Where::kMain, [](const Tiff& t) { return t.Short(0x0112, 9); },
       u"Orientation", u"undefined", u"画像方向", u"不明"},
      {"flash 0x99", Where::kExif, [](const Tiff& t) { return t.Short(0x9209, 0x99); },
       u"Flash", u" 153", u"フラッシュ", u" 153"},
      {"flash 25", Where::kExif, [](const Tiff& t) { return t.Short(0x9209, 25); },
       u"Flash", u"Flash fired, auto mode", u"フラッシュ", u"発光, 自"},
      {"components 1 2 3 0", Where::kExif, [](const Tiff& t) { return t.Undefined(0x9101, {1, 2, 3, 0}); },
       u"Component config.", u"YCbCr", u"各コンポーネントの意味", u"YCbCr"},
      {"components 4 5 6 9", Where::kExif, [](const Tiff& t) { return t.Undefined(0x9101, {4, 5, 6, 9}); },
       u"Component config.", u"RGB 9", u"各コンポーネントの意味", u"RGB 9"},
      {"YCbCr positioning 1", Where::kMain, [](const Tiff& t) { return t.Short(0x0213, 1); },
       u"YCbCr_Positioning", u"centered", u"YCCの画素構成(YとCの位置)", u"中心"},
      {"YCbCr positioning 2", Where::kMain, [](const Tiff& t) { return t.Short(0x0213, 2); },
       u"YCbCr_Positioning", u"co-sited", u"YCCの画素構成(YとCの位置)", u"一致"},
      {"YCbCr sub-sampling", Where::kMain, [](const Tiff& t) { return t.Shorts(0x0212, {2, 1}); },
       u"YCbCr sub Sampling", u"2 1", u"YCCの画素構成(Cの間引き率)", u"2 1"},
      {"X resolution 72/1", Where::kMain, [](const Tiff& t) { return t.Rational(0x011A, 72, 1); },
       u"X Resolution", u"72", u"画像の幅の解像度", u"72"},
      {"Y resolution 300/1", Where::kMain, [](const Tiff& t) { return t.Rational(0x011B, 300, 1); },
       u"Y Resolution", u"300", u"画像の高さの解像度", u"300"},
      {"resolution with zero denominator", Where::kMain, [](const Tiff& t) { return t.Rational(0x011A, 72, 0); },
       u"X Resolution", u"1.79769e+308", u"画像の幅の解像度", u"1.79769e+308"},
      {"resolution unit 2", Where::kMain, [](const Tiff& t) { return t.Short(0x0128, 2); },
       u"Resolution unit", u"inch", u"画像の幅と高さの解像度の単位", u"インチ"},
      {"focal plane unit 3", Where::kExif, [](const Tiff& t) { return t.Short(0xA210, 3); },
       u"FocalPlane Res unit", u"centimeter", u"焦点面解像度単位", u"センチメーター"},
      {"image width SHORT", Where::kMain, [](const Tiff& t) { return t.Short(0x0100, 640); },
       u"Image Width", u"640 pixels", u"画像の幅", u"640 ピクセル"},
      {"image height LONG", Where::kMain, [](const Tiff& t) { return t.Long(0x0101, 3000); },
       u"Image Height", u"3000 pixels", u"画像の高さ", u"3000 ピクセル"},
      {"bits per sample", Where::kMain, [](const Tiff& t) { return t.Shorts(0x0102, {8, 8, 8}); },
       u"Bits per colors", u"8 8 8 bits", u"画像のビットの深さ", u"8 8 8 ビット"},
      {"compressed bits per pixel", Where::kExif, [](const Tiff& t) { return t.Rational(0x9102, 2, 1); },
       u"Compressed BPP", u"2 bits/pixel", u"画像圧縮モード", u"2 ビット/ピクセル"},
      {"subject distance 3/2", Where::kExif, [](const Tiff& t) { return t.Rational(0x9206, 3, 2); },
       u"Subject distance", u"1.5 meters", u"被写体距離", u"1.5 メーター"},
      {"samples per pixel SSHORT", Where::kMain, [](const Tiff& t) { return t.Shorts(0x0115, {0xFFFD}, SSHORT); },
       u"Samples per pixel", u"-3", u"コンポーネント数", u"-3"},
      {"image number SLONG", Where::kMain, [](const Tiff& t) { return t.Long(0x0008, 0xFFFFFFFE, SLONG); },
       u"Image number", u"-2", u"画像ナンバー", u"-2"},
      {"ISO 100", Where::kExif, [](const Tiff& t) { return t.Short(0x8827, 100); },
       u"Iso speed rating", u"100", u"ISOスピードレート", u"100"},
      {"maker with trailing blanks", Where::kMain, [](const Tiff& t) { return t.Ascii(0x010F, "Canon   "); },
       u"Maker", u"Canon", u"画像入力機器のメーカー名", u"Canon"},
      {"model with trailing zero bytes", Where::kMain,
       [](const Tiff& t) { return t.Undefined(0x0110, {'E', 'O', 'S', 0, 0, 0}); },
       u"Model", u"EOS", u"画像入力機器のモデル名", u"EOS"},
      {"ASCII drops bytes that do not print", Where::kMain,
       [](const Tiff& t) { return t.Ascii(0x0131, "Ed\titor\x01 \xE9 9"); },
       u"Software", u"Editor  9", u"使用ソフトウェア名", u"Editor  9"},
      {"shooting time", Where::kExif, [](const Tiff& t) { return t.Ascii(0x9003, "2009:05:17 10:22:31"); },
       u"Org. dateTime", u"2009:05:17 10:22:31", u"原画像データの生成日時", u"2009:05:17 10:22:31"},
      {"EXIF version", Where::kExif, [](const Tiff& t) { return t.Undefined(0x9000, {'0', '2', '3', '0'}); },
       u"EXIF Version", u"0230", u"EXIFバージョン", u"0230"},
      {"user comment", Where::kExif,
       [](const Tiff& t) { return t.Undefined(0x9286, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'i'}); },
       u"User comment", u"ASCIIHi", u"ユーザーコメント", u"ASCIIHi"},
      {"empty ASCII gives no row", Where::kMain, [](const Tiff& t) { return t.Ascii(0x010E, "  "); },
       u"", u"", u"", u""},
      {"color space 1", Where::kExif, [](const Tiff& t) { return t.Short(0xA001, 1); },
       u"Color space", u"sRGB", u"色空間情報", u"sRGB"},
      {"color space -1", Where::kExif, [](const Tiff& t) { return t.Shorts(0xA001, {0xFFFF}, SSHORT); },
       u"Color space", u"uncalibred", u"色空間情報", u"uncalibred"},
      {"color space 0xFFFF unsigned", Where::kExif, [](const Tiff& t) { return t.Short(0xA001, 0xFFFF); },
       u"Color space", u" 65535", u"色空間情報", u" 65535"},
      {"exposure bias -2/1", Where::kExif, [](const Tiff& t) { return t.SRational(0x9204, -2, 1); },
       u"Exposure bias", u"1/2 fl", u"露光補正値", u"1/2 fl"},
      {"brightness 3", Where::kExif, [](const Tiff& t) { return t.SRational(0x9203, 3, 1); },
       u"Brightness", u"8 fl", u"輝度値", u"8 fl"},
      {"light source 0", Where::kExif, [](const Tiff& t) { return t.Short(0x9208, 0); },
       u"Light source", u"unknown", u"光源", u"不明"},
      {"light source 14", Where::kExif, [](const Tiff& t) { return t.Short(0x9208, 14); },
       u"Light source", u"Cool white fluo (W3900-4500K)", u"光源", u"クール白色蛍光灯 (W3900-4500K)"},
      {"metering mode 5", Where::kExif, [](const Tiff& t) { return t.Short(0x9207, 5); },
       u"Metering mode", u"Pattern", u"測光方式", u"分割測光"},
      {"exposure program 3", Where::kExif, [](const Tiff& t) { return t.Short(0x8822, 3); },
       u"Exposure program", u"Aperture priority", u"露出プログラム", u"露出優先"},
      {"gain control 0", Where::kExif, [](const Tiff& t) { return t.Short(0xA407, 0); },
       u"Gain control", u"無し", u"ゲインコントロール", u"None"},
      {"scene type 1", Where::kExif, [](const Tiff& t) { return t.Undefined(0xA301, {1}); },
       u"Scene type", u"A directly photographed image", u"シーンタイプ", u"直接撮影された画像"},
      {"file source 3", Where::kExif, [](const Tiff& t) { return t.Undefined(0xA300, {3}); },
       u"File source", u"DSC - Digital still camera", u"ファイルソース", u"DSC - Digital still camera"},
      {"sensing method 2", Where::kExif, [](const Tiff& t) { return t.Short(0xA217, 2); },
       u"Sensing methode", u"One-chip color area sensor", u"センサー方式", u"単板カラーセンサ"},
      {"white balance 1", Where::kExif, [](const Tiff& t) { return t.Short(0xA403, 1); },
       u"White balance", u"Manual", u"ホワイトバランス", u"マニュアル"},
      {"scene capture 3", Where::kExif, [](const Tiff& t) { return t.Short(0xA406, 3); },
       u"Scene capture type", u"Night scene", u"シーンキャプチャーモード", u"夜景"},
      {"saturation 2", Where::kExif, [](const Tiff& t) { return t.Short(0xA409, 2); },
       u"Saturation", u"High saturation", u"サチュレーション", u"高"},
      {"sharpness 1", Where::kExif, [](const Tiff& t) { return t.Short(0xA40A, 1); },
       u"Sharpness", u"Soft", u"シャープネス", u"ソフト"},
      {"subject distance range 2", Where::kExif, [](const Tiff& t) { return t.Short(0xA40C, 2); },
       u"Subject distance", u"Close view", u"被写体距離レンジ", u"近景"},
      {"35 mm focal length", Where::kExif, [](const Tiff& t) { return t.Short(0xA405, 28); },
       u"Focal length 35mm film", u"28", u"35mm換算焦点距離", u"28"},
      {"compression 6", Where::kMain, [](const Tiff& t) { return t.Short(0x0103, 6); },
       u"Compression", u"JPEG", u"圧縮の種類", u"JPEG"},
      {"photometric 2", Where::kMain, [](const Tiff& t) { return t.Short(0x0106, 2); },
       u"Photometric interpret.", u"RGB", u"画素構成", u"RGB"},
      {"tag not in the table", Where::kMain, [](const Tiff& t) { return t.Short(0x1234, 1); },
       u"", u"", u"", u""},
      {"tag 0", Where::kMain, [](const Tiff& t) { return t.Short(0x0000, 1); }, u"", u"", u"", u""},
      {"strip offsets make no row", Where::kMain, [](const Tiff& t) { return t.Long(0x0111, 8); },
       u"", u"", u"", u""},
  };
}

// The case's tag alone in the directory it belongs to.
inline Bytes CaseTiff(const ValueCase& c, bool big) {
  // The entry, the pointer and the file all come from this one object, so they can't differ in
  // byte order.
  Tiff t(big);
  Dir ifd0;
  if (c.where == Where::kMain) {
    // A main-directory case is the only entry of the file, so any row that appears comes from it.
    ifd0.entries.push_back(c.make(t));
  } else {
    // The main directory holds nothing but the pointer here. In Dir{{...}} the outer braces make
    // the Dir and the inner ones its entry list, here with a single entry.
    ifd0.entries.push_back(t.ExifPointer(Dir{{c.make(t)}}));
  }
  // No second directory and no thumbnail are passed, unlike in CameraTiff, so nothing else can add
  // to the result.
  return t.Build(ifd0);
}

// The EXIF data of a camera photo: the main directory with its EXIF
// sub-directory and maker note, and a thumbnail directory with its JPEG.
inline Bytes CameraTiff(bool big) {
  // The directories are built from the inside out, because an entry that points to a directory is
  // made from that directory: makerNote goes into exif, exif into ifd0, and ifd0 into Build. A new
  // sub-directory must be complete before its pointer entry is made.
  Tiff t(big);
  // Tag numbers mean something only within their directory. 0x0100 is the image width in the main
  // directory, so a width of 99 among the rows would show that the two were mixed up. 0x8769 is
  // the number of the EXIF pointer, and 8 is the offset just behind the TIFF header, where the
  // first directory usually starts, so a reader that followed it could end up back there.
  Dir makerNote{{
      t.Ascii(0x0006, "IMG:EOS 40D JPEG"),
      t.Long(0x0008, 1234567),
      t.Short(0x0100, 99),            // a main-image tag: not a maker-note row
      t.Long(0x8769, 8),              // offsets of a maker note are not followed
      t.Ascii(0x000C, "0620101234"),
  }};
  // Entries stand in rising tag order, as TIFF asks of a directory, so put a new one in its place
  // by number. The values fit together as in a real photo: 2^7.97 is about 251, close to the
  // exposure time of 1/250, and the aperture of 4.97 works out to the same 5.6 as the F-number
  // 56/10.
  Dir exif{{
      t.Rational(0x829A, 1, 250),
      t.Rational(0x829D, 56, 10),
      t.Short(0x8827, 400),
      t.Undefined(0x9000, {'0', '2', '2', '1'}),
      t.Ascii(0x9003, "2009:05:17 10:22:31"),
      t.Undefined(0x9101, {1, 2, 3, 0}),
      t.SRational(0x9201, 797, 100),
      t.Rational(0x9202, 497, 100),
      t.Short(0x9209, 16),
      t.Rational(0x920A, 6200, 1000),
      t.MakerNote(makerNote),
      t.Long(0xA005, 0x1000),
      t.Short(0xA406, 0),
  }};
  // Neither this directory nor exif carries a tag for the picture's width or height. The size is
  // found only in the JPEG around the TIFF, where CameraPhoto sets it.
  Dir ifd0{{
      t.Ascii(0x010F, "Canon"),
      t.Ascii(0x0110, "Canon EOS 40D"),
      t.Short(0x0112, 1),
      t.Rational(0x011A, 72, 1),
      t.Rational(0x011B, 72, 1),
      t.Short(0x0128, 2),
      t.Ascii(0x0132, "2009:05:17 10:22:31"),
      t.Short(0x0213, 2),
      t.ExifPointer(exif),
  }};
  // The resolution of 180 differs on purpose from the 72 in ifd0, so a value read from the wrong
  // directory can be told apart.
  Dir ifd1{{
      t.Short(0x0103, 6),
      t.Rational(0x011A, 180, 1),
  }};
  // The thumbnail directory goes in by address, being an optional part of Build, and ifd1 stays
  // alive as a local until the bytes are returned.
  return t.Build(ifd0, &ifd1, Thumbnail(160, 120));
}

// A photo as a camera writes it: JFIF and EXIF segments and a comment.
inline Bytes CameraPhoto(bool big) {
  // Only the TIFF part depends on big. JPEG writes its own segment lengths and sizes high byte
  // first in either case, so Jpeg isn't told the byte order.
  JpegParts parts;
  parts.jfif = true;
  // 0xE9 is é in Latin-1 and, alone before a blank, not valid UTF-8. The blank also ends the
  // escape: a digit or a letter from a to f right behind it would be read as part of the number.
  parts.comment = "Caf\xE9 at dusk";
  // Far from the thumbnail's 160 x 120, so a size taken from the wrong JPEG stands out.
  parts.width = 3888;
  parts.height = 2592;
  parts.tiff = CameraTiff(big);
  return Jpeg(parts);
}

// Every case of the table in one file: main-image cases in the main
// directory, the others in the EXIF sub-directory.
inline Bytes AllCasesTiff(bool big) {
  // Several cases use the same tag, such as the four exposure times, so the directories hold
  // repeated tags, and in table order rather than sorted. Match the rows by position, since a
  // search by label finds just one of them.
  Tiff t(big);
  Dir ifd0, exif;
  // The conditional yields the directory itself and not a copy, so push_back fills the real one.
  // The table is a temporary that lives as long as the loop, so no reference to a case may be kept
  // beyond it.
  for (const ValueCase& c : ValueCases()) (c.where == Where::kMain ? ifd0 : exif).entries.push_back(c.make(t));
  // Made after the loop, when exif has all its entries. A pointer made earlier would be built from
  // an incomplete directory.
  ifd0.entries.push_back(t.ExifPointer(exif));
  return t.Build(ifd0);
}

}  // namespace exiftest
