/*
 * Turns the metadata of an Exif JPEG into labelled text rows in Japanese or English. ReadExifRows
 * adds the file name, comment and frame size, then hands the TIFF block to a TiffWalker, which
 * visits the main directory, the Exif directory it points to and the thumbnail directory, in that
 * order. For a listed tag the walker keeps an offset for a later step, follows a maker note, or
 * builds text in a RowText from a value table or by field type. Reads are bounded by the block's
 * size, and one work budget spans all the walks.
 */
#include "foundation/portable/exif_reader.h"

#include <cfloat>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// How a tag's value is shown when it has no value-text table.
constexpr uint16_t kPlain = 0;
// The formats are multiples of 16 so that AppendValue can add a field type of 1 to 12 and switch
// on the sum: kAperture + kRational is 16 + 5 = 21. A new format needs a free multiple of 16.
constexpr uint16_t kAperture = 16;
constexpr uint16_t kExposureTime = 32;
constexpr uint16_t kShutterSpeed = 48;
constexpr uint16_t kMakerNote = 64;
constexpr uint16_t kFocalLength = 80;

// TIFF field types.
constexpr uint16_t kByte = 1;
constexpr uint16_t kAscii = 2;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kSByte = 6;
// Raw bytes: AppendValue shows them as text like kAscii, while ComponentInt reads each one as a
// number for the value tables.
constexpr uint16_t kUndefined = 7;
constexpr uint16_t kSShort = 8;
constexpr uint16_t kSLong = 9;
constexpr uint16_t kSRational = 10;
// 11 FLOAT and 12 DOUBLE have sizes but are never shown.

uint32_t TypeSize(uint16_t type) {
  // Indexed by field type; type 0 and types above 12 have size 0. `sizeof` equals the number of
  // entries only because each entry is one byte.
  static constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < sizeof kSizes ? kSizes[type] : 0;
}

// One number and its text in both languages. The number is compared with the signed 64-bit result
// of ComponentInt, so negative keys can match.
struct ValueText {
  int32_t value;
  const char16_t* ja;
  const char16_t* en;
};

// A view of one of the static arrays below. It holds only a pointer, so the array must live as
// long as the table.
struct ValueTextTable {
  const ValueText* items;
  size_t count;
  bool undefinedWhenMissing;  // else a missing value shows as its number
};

// Takes the array by reference so that N is deduced and the count follows the items when a line is
// added.
template <size_t N>
constexpr ValueTextTable MakeTable(const ValueText (&items)[N], bool undefinedWhenMissing = false) {
  return {items, N, undefinedWhenMissing};
}

// What the walk does with one tag. It looks at offsetSlot first, then at kMakerNote, then at
// texts, and only then at format and unit. An entry that can reach a row needs both labels; null
// labels belong to offset slots and the maker note alone.
struct TagEntry {
  uint16_t tag;
  uint16_t format;
  // Index into kUnits, used by AppendValue only: a tag with a texts table shows no unit, and
  // neither does a kAperture value.
  uint8_t unit;
  const ValueTextTable* texts;
  int8_t offsetSlot;  // >= 0: the value is an offset kept for the walk, no row
  const char16_t* ja;
  const char16_t* en;
};

// Japanese, then English. The position is the number stored in TagEntry::unit (5 is seconds, 8 is
// meters), so a row inserted in the middle would change the units of existing tags.
constexpr const char16_t* kUnits[][2] = {
    {u"", u""},
    {u"ミリメーター", u"mm"},
    {u"インチ", u"inch"},
    {u"ビット", u"bits"},
    {u"ピクセル", u"pixels"},
    {u"秒", u"seconds"},
    {u"ビット/ピクセル ", u"bits/pixel "},
    {u"ピクセル/インチ ", u"pixel/inch "},
    {u"メーター", u"meters"},
};

constexpr ValueText kCompressionItems[] = {
    {1, u"無圧縮", u"uncompressed"},
    {6, u"JPEG", u"JPEG"},
};
constexpr ValueText kPhotometricItems[] = {
    {2, u"RGB", u"RGB"},
    {6, u"YCbCr", u"YCbCr"},
};
// The text names the side where row 0 lies, then the side of column 0: 6 means row 0 is at the
// right and column 0 at the top.
constexpr ValueText kOrientationItems[] = {
    {1, u"0番目の行：上、0番目の列：左", u"top left"},
    {2, u"0番目の行：上、0番目の列：右", u"top right"},
    {3, u"0番目の行：下、0番目の列：右", u"bottom right"},
    {4, u"0番目の行：下、0番目の列：左", u"bottom left"},
    {5, u"0番目の行：左、0番目の列：上", u"left top"},
    {6, u"0番目の行：右、0番目の列：上", u"right top"},
    {7, u"0番目の行：右、0番目の列：下", u"right bottom"},
    {8, u"0番目の行：左、0番目の列：下", u"left bottom"},
};
constexpr ValueText kResolutionUnitItems[] = {
    {2, u"インチ ", u"inch "},
    {3, u"センチメーター ", u"centimeter "},
};
constexpr ValueText kYCbCrPositioningItems[] = {
    {1, u"中心", u"centered "},
    {2, u"一致", u"co-sited "},
};
constexpr ValueText kExposureProgramItems[] = {
    {1, u"マニュアル", u"Manual"},
    {2, u"ノーマルプログラム", u"Normal program"},
    {3, u"露出優先", u"Aperture priority"},
    {4, u"シャッター優先", u"Shutter priority"},
    {5, u"creative プログラム(被写界深度方向にバイアス)", u"Creative program (biased toward depth of field)"},
    {6, u"action プログラム(シャッタースピード高速側にバイアス)", u"Action program (biased toward fast shutter speed)"},
    {7, u"ポートレイトモード(クローズアップ撮影、背景はフォーカス外す)", u"Portrait mode"},
    {8, u"ランズケープモード(landscape 撮影、背景はフォーカス合う)", u"Landscape mode"},
};
// This tag usually holds several components whose texts are joined without a separator: 1, 2, 3, 0
// reads "YCbCr". The empty text for 0 lets unused places add nothing.
constexpr ValueText kComponentConfigItems[] = {
    {0, u"", u""},
    {1, u"Y", u"Y"},
    {2, u"Cb", u"Cb"},
    {3, u"Cr", u"Cr"},
    {4, u"R", u"R"},
    {5, u"G", u"G"},
    {6, u"B", u"B"},
};
constexpr ValueText kLightValueItems[] = {
    {-2, u"1/4 fl", u"1/4 fl"},
    {-1, u"1/2 fl", u"1/2 fl"},
    {0, u"1 fl", u"1 fl"},
    {1, u"2 fl", u"2 fl"},
    {2, u"4 fl", u"4 fl"},
    {3, u"8 fl", u"8 fl"},
    {4, u"15 fl", u"15 fl"},
    {5, u"30 fl", u"30 fl"},
};
constexpr ValueText kMeteringModeItems[] = {
    {1, u"平均", u"Average"},
    {2, u"中央重点", u"CenterWeightedAverage"},
    {3, u"スポット", u"Spot"},
    {4, u"マルチスポット", u"MultiSpot"},
    {5, u"分割測光", u"Pattern"},
    {6, u"部分測光", u"Partial"},
};
constexpr ValueText kLightSourceItems[] = {
    {0, u"不明", u"unknown"},
    {1, u"昼光", u"Daylight"},
    {2, u"蛍光灯", u"Fluorescent"},
    {3, u"タングステン", u"Tungsten"},
    {4, u"フラッシュ", u"Flash"},
    {9, u"晴天", u"Fine weather"},
    {10, u"曇天", u"Cloudy weather"},
    {11, u"日陰", u"Shade"},
    {12, u"昼光色蛍光灯 (D5700-7100K)", u"Daylight fluo (D5700-7100K)"},
    {13, u"昼白色蛍光灯 (N4600-5400K)", u"Day white fluo (N4600-5400K)"},
    {14, u"クール白色蛍光灯 (W3900-4500K)", u"Cool white fluo (W3900-4500K)"},
    {15, u"白色蛍光灯 (WW3200-3700K)", u"White fluo (WW3200-3700K)"},
    {17, u"標準光 A", u"Standard light A"},
    {18, u"標準光 B", u"Standard light B"},
    {19, u"標準光 C", u"Standard light C"},
    {20, u"D55", u"D55"},
    {21, u"D65", u"D65"},
    {22, u"D75", u"D75"},
    {23, u"D50", u"D50"},
    {24, u"ISO スタジオ電球", u"ISO Studio Tungsten"},
};
// The numbers are sums of bits, listed as whole combinations: 77 is 64 (red-eye) + 8 (compulsory)
// + 4 (return light not detected) + 1 (fired). A combination that is not listed shows as its
// number.
constexpr ValueText kFlashItems[] = {
    {0, u"非発光", u"Flash did not fire"},
    {1, u"発光", u"Flash fired"},
    {5, u"発光, リターン未検出", u"Strobe return light not detected"},
    {7, u"発光, リターン検出", u"Strobe return light detected"},
    {9, u"強制発光", u"Flash fired, compulsory flash mode"},
    {13, u"強制発光, リターン未検出", u"Flash fired, compulsory flash mode, return light not detected"},
    {15, u"強制発光, リターン検出", u"Flash fired, compulsory flash mode, return light detected"},
    {16, u"発光禁止", u"Flash did not fire, compulsory flash mode"},
    {24, u"非発光, 自動", u"Flash did not fire, auto mode"},
    {25, u"発光, 自", u"Flash fired, auto mode"},
    {29, u"発光, 自動, リターン未検出", u"Flash fired, auto mode, return light not detected"},
    {31, u"発光, 自動, リターン検出", u"Flash fired, auto mode, return light detected"},
    {32, u"フラッシュ機能なし", u"No flash function"},
    {65, u"発光, 赤目軽減", u"Flash fired, red-eye reduction mode"},
    {69, u"発光, 赤目軽減, リターン未検出", u"Flash fired, red-eye reduction mode, return light not detected"},
    {71, u"発光, 赤目軽減, リターン検出", u"Flash fired, red-eye reduction mode, return light detected"},
    {73, u"強制発光, 赤目軽減", u"Flash fired, compulsory flash mode, red-eye"},
    {77, u"強制発光, 赤目軽減, リターン未検出", u"Flash fired, compulsory flash mode, red-eye, return light not detected"},
    {79, u"強制発光, 赤目軽減, リターン検出", u"Flash fired, Compulsory flash mode, red-eye, return light detected"},
    {89, u"発光, 自動, 赤目軽減", u"Flash fired, auto flash mode, red-eye"},
    {93, u"発光, 自動, 赤目軽減, リターン未検出", u"Flash fired, auto mode, red-eye, return light not detected"},
    {95, u"発光, 自動, 赤目軽減, リターン検出", u"Flash fired, auto mode, red-eye, return light detected"},
};
constexpr ValueText kColorSpaceItems[] = {
    {1, u"sRGB", u"sRGB"},
    {-1, u"uncalibred", u"uncalibred"},
};
constexpr ValueText kSensingMethodItems[] = {
    {1, u"不明", u"not defined"},
    {2, u"単板カラーセンサ", u"One-chip color area sensor"},
    {3, u"2板カラーセンサ", u"Two-chip color area sensor"},
    {4, u"3板カラーセンサ", u"Three-chip color area sensor"},
    {5, u"色順次カラーセンサ", u"Color sequential area sensor"},
    {7, u"3線リニアセンサ", u"Trilinear sensor"},
    {8, u"色順次リニアセンサ", u"Color sequential linear sensor"},
};
constexpr ValueText kFileSourceItems[] = {
    {3, u"DSC - Digital still camera", u"DSC - Digital still camera"},
};
constexpr ValueText kSceneTypeItems[] = {
    {1, u"直接撮影された画像", u"A directly photographed image"},
};
constexpr ValueText kCustomRenderedItems[] = {
    {0, u"ノーマルプロセス", u"Normal process"},
    {1, u"カスタムプロセス", u"Custom process"},
};
constexpr ValueText kExposureModeItems[] = {
    {0, u"自動", u"Auto"},
    {1, u"マニュアル", u"Manual"},
    {2, u"Auto Bracket", u"Auto Bracket"},
};
constexpr ValueText kWhiteBalanceItems[] = {
    {0, u"自動", u"Auto"},
    {1, u"マニュアル", u"Manual"},
};
constexpr ValueText kSceneCaptureTypeItems[] = {
    {0, u"標準", u"Standard"},
    {1, u"風景", u"Landscape"},
    {2, u"人物", u"Portrait"},
    {3, u"夜景", u"Night scene"},
};
constexpr ValueText kGainControlItems[] = {
    {0, u"None", u"無し"},
    {1, u"低 gain up", u"Low gain up"},
    {2, u"高 gain up", u"High gain up"},
    {3, u"低 gain down", u"Low gain down"},
    {4, u"高 gain down", u"High gain down"},
};
constexpr ValueText kContrastSharpnessItems[] = {
    {0, u"標準", u"Normal"},
    {1, u"ソフト", u"Soft"},
    {2, u"ハード", u"Hard"},
};
constexpr ValueText kSaturationItems[] = {
    {0, u"標準", u"Normal"},
    {1, u"低", u"Low saturation"},
    {2, u"高", u"High saturation"},
};
constexpr ValueText kSubjectDistanceRangeItems[] = {
    {0, u"不明", u"unknown"},
    {1, u"マクロ", u"Macro"},
    {2, u"近景", u"Close view"},
    {3, u"遠景", u"Distant view"},
};
constexpr ValueTextTable kCompression = MakeTable(kCompressionItems);
constexpr ValueTextTable kPhotometric = MakeTable(kPhotometricItems);
// The one table with the flag set: an orientation outside 1 to 8 reads "undefined" instead of
// showing the number.
constexpr ValueTextTable kOrientation = MakeTable(kOrientationItems, true);
constexpr ValueTextTable kResolutionUnit = MakeTable(kResolutionUnitItems);
constexpr ValueTextTable kYCbCrPositioning = MakeTable(kYCbCrPositioningItems);
constexpr ValueTextTable kExposureProgram = MakeTable(kExposureProgramItems);
constexpr ValueTextTable kComponentConfig = MakeTable(kComponentConfigItems);
constexpr ValueTextTable kLightValue = MakeTable(kLightValueItems);
constexpr ValueTextTable kMeteringMode = MakeTable(kMeteringModeItems);
constexpr ValueTextTable kLightSource = MakeTable(kLightSourceItems);
constexpr ValueTextTable kFlash = MakeTable(kFlashItems);
constexpr ValueTextTable kColorSpace = MakeTable(kColorSpaceItems);
constexpr ValueTextTable kSensingMethod = MakeTable(kSensingMethodItems);
constexpr ValueTextTable kFileSource = MakeTable(kFileSourceItems);
constexpr ValueTextTable kSceneType = MakeTable(kSceneTypeItems);
constexpr ValueTextTable kCustomRendered = MakeTable(kCustomRenderedItems);
constexpr ValueTextTable kExposureMode = MakeTable(kExposureModeItems);
constexpr ValueTextTable kWhiteBalance = MakeTable(kWhiteBalanceItems);
constexpr ValueTextTable kSceneCaptureType = MakeTable(kSceneCaptureTypeItems);
constexpr ValueTextTable kGainControl = MakeTable(kGainControlItems);
constexpr ValueTextTable kContrastSharpness = MakeTable(kContrastSharpnessItems);
constexpr ValueTextTable kSaturation = MakeTable(kSaturationItems);
constexpr ValueTextTable kSubjectDistanceRange = MakeTable(kSubjectDistanceRangeItems);

// FindTag searches from the top, so the order is free (0x011C stands before 0x010E), but a second
// entry for the same tag would never be reached. The fifth column holds Slot values: 0x8769 fills
// kExifDirectory, and 0x0201 and 0x0202 fill the thumbnail's offset and length. No entry uses slot
// 0, which Walk fills itself.
constexpr TagEntry kTags[] = {
    {0x0006, kPlain, 0, nullptr, -1, u"画像のタイプ", u"Image Type"},
    {0x0007, kPlain, 0, nullptr, -1, u"ファームウェアーバージョン", u"Firmware Version"},
    {0x0008, kPlain, 0, nullptr, -1, u"画像ナンバー", u"Image number"},
    {0x0009, kPlain, 0, nullptr, -1, u"所有者名", u"Owner name"},
    {0x000C, kPlain, 0, nullptr, -1, u"カメラのシリアルナンバー", u"Camera serial number"},
    {0x0100, kPlain, 4, nullptr, -1, u"画像の幅", u"Image Width"},
    {0x0101, kPlain, 4, nullptr, -1, u"画像の高さ", u"Image Height"},
    {0x0102, kPlain, 3, nullptr, -1, u"画像のビットの深さ", u"Bits per colors"},
    {0x0103, kPlain, 0, &kCompression, -1, u"圧縮の種類", u"Compression"},
    {0x0106, kPlain, 0, &kPhotometric, -1, u"画素構成", u"Photometric interpret."},
    {0x011C, kPlain, 0, nullptr, -1, u"画像データの並び", u"Planar configuration"},
    {0x010E, kPlain, 0, nullptr, -1, u"画像タイトル", u"Image description"},
    {0x010F, kPlain, 0, nullptr, -1, u"画像入力機器のメーカー名", u"Maker"},
    {0x0110, kPlain, 0, nullptr, -1, u"画像入力機器のモデル名", u"Model"},
    {0x0111, kPlain, 0, nullptr, 2, nullptr, nullptr},
    {0x0112, kPlain, 0, &kOrientation, -1, u"画像方向", u"Orientation"},
    {0x0115, kPlain, 0, nullptr, -1, u"コンポーネント数", u"Samples per pixel"},
    {0x0116, kPlain, 0, nullptr, -1, u"ストリップ中のライン数", u"ROWS_PER_STRIP"},
    {0x0117, kPlain, 0, nullptr, -1, u"ストリップのデータ量", u"STRIP_BYTE_COUNTS"},
    {0x011A, kPlain, 0, nullptr, -1, u"画像の幅の解像度", u"X Resolution"},
    {0x011B, kPlain, 0, nullptr, -1, u"画像の高さの解像度", u"Y Resolution"},
    {0x0128, kPlain, 0, &kResolutionUnit, -1, u"画像の幅と高さの解像度の単位", u"Resolution unit"},
    {0x0131, kPlain, 0, nullptr, -1, u"使用ソフトウェア名", u"Software"},
    {0x0132, kPlain, 0, nullptr, -1, u"ファイル変更日時", u"DateTime"},
    {0x013E, kPlain, 0, nullptr, -1, u"参照白色点の色度座標値", u"White point"},
    {0x013F, kPlain, 0, nullptr, -1, u"原色の色度座標値", u"Primary Chromaticities"},
    {0x0201, kPlain, 0, nullptr, 4, nullptr, nullptr},
    {0x0202, kPlain, 0, nullptr, 5, nullptr, nullptr},
    {0x0211, kPlain, 0, nullptr, -1, u"色変換マトリクス係数", u"YCBCR_Coefficients"},
    {0x0212, kPlain, 0, nullptr, -1, u"YCCの画素構成(Cの間引き率)", u"YCbCr sub Sampling"},
    {0x0213, kPlain, 0, &kYCbCrPositioning, -1, u"YCCの画素構成(YとCの位置)", u"YCbCr_Positioning"},
    {0x0214, kPlain, 0, nullptr, -1, u"参照黒色点値と参照白色点値", u"Reference Black White"},
    {0x8298, kPlain, 0, nullptr, -1, u"撮影著作権者/編集著作権者", u"Copyright"},
    {0x829A, kExposureTime, 5, nullptr, -1, u"露出時間", u"Exposure time"},
    {0x829D, kPlain, 0, nullptr, -1, u"Fナンバー", u"Fnumber"},
    {0x8769, kPlain, 0, nullptr, 1, nullptr, nullptr},
    {0x8822, kPlain, 0, &kExposureProgram, -1, u"露出プログラム", u"Exposure program"},
    {0x8825, kPlain, 0, nullptr, 3, nullptr, nullptr},
    {0x8827, kPlain, 0, nullptr, -1, u"ISOスピードレート", u"Iso speed rating"},
    {0x9000, kPlain, 0, nullptr, -1, u"EXIFバージョン", u"EXIF Version"},
    {0x9003, kPlain, 0, nullptr, -1, u"原画像データの生成日時", u"Org. dateTime"},
    {0x9004, kPlain, 0, nullptr, -1, u"ディジタルデータの作成日時", u"Digit. dateTime"},
    {0x9101, kPlain, 0, &kComponentConfig, -1, u"各コンポーネントの意味", u"Component config."},
    {0x9102, kPlain, 6, nullptr, -1, u"画像圧縮モード", u"Compressed BPP"},
    {0x9201, kShutterSpeed, 5, nullptr, -1, u"シャッタースピード", u"Shutter speed"},
    {0x9202, kAperture, 0, nullptr, -1, u"絞り値", u"Aperture"},
    {0x9203, kPlain, 0, &kLightValue, -1, u"輝度値", u"Brightness"},
    {0x9204, kPlain, 0, &kLightValue, -1, u"露光補正値", u"Exposure bias"},
    {0x9205, kAperture, 0, nullptr, -1, u"レンズ最小Ｆ値", u"Max aperture"},
    {0x9206, kPlain, 8, nullptr, -1, u"被写体距離", u"Subject distance"},
    {0x9207, kPlain, 0, &kMeteringMode, -1, u"測光方式", u"Metering mode"},
    {0x9208, kPlain, 0, &kLightSource, -1, u"光源", u"Light source"},
    {0x9209, kPlain, 0, &kFlash, -1, u"フラッシュ", u"Flash"},
    {0x920A, kFocalLength, 1, nullptr, -1, u"レンズ焦点距離", u"Focal length"},
    {0x927C, kMakerNote, 0, nullptr, -1, nullptr, nullptr},
    {0x9286, kPlain, 0, nullptr, -1, u"ユーザーコメント", u"User comment"},
    {0xA000, kPlain, 0, nullptr, -1, u"FlashPixバージョン", u"FlashPix Version"},
    {0xA001, kPlain, 0, &kColorSpace, -1, u"色空間情報", u"Color space"},
    {0xA002, kPlain, 0, nullptr, -1, u"実効画像幅", u"EXIF image width"},
    {0xA003, kPlain, 0, nullptr, -1, u"実効画像高さ", u"EXIF image height"},
    {0xA004, kPlain, 0, nullptr, -1, u"関連音声ファイル", u"Related sound file"},
    {0xA005, kPlain, 0, nullptr, 4, nullptr, nullptr},
    {0xA20E, kPlain, 0, nullptr, -1, u"焦点面の幅の解像度", u"FocalPlane X Res"},
    {0xA20F, kPlain, 0, nullptr, -1, u"焦点面の高さの解像度", u"FocalPlane Y Res"},
    {0xA210, kPlain, 0, &kResolutionUnit, -1, u"焦点面解像度単位", u"FocalPlane Res unit"},
    {0xA215, kPlain, 0, nullptr, -1, u"露出インデックス", u"Exposure index"},
    {0xA217, kPlain, 0, &kSensingMethod, -1, u"センサー方式", u"Sensing methode"},
    {0xA300, kPlain, 0, &kFileSource, -1, u"ファイルソース", u"File source"},
    {0xA301, kPlain, 0, &kSceneType, -1, u"シーンタイプ", u"Scene type"},
    {0xA401, kPlain, 0, &kCustomRendered, -1, u"カスタムイメージ処理", u"Custom rendered"},
    {0xA402, kPlain, 0, &kExposureMode, -1, u"露出モード", u"Exposure mode"},
    {0xA403, kPlain, 0, &kWhiteBalance, -1, u"ホワイトバランス", u"White balance"},
    {0xA404, kPlain, 0, nullptr, -1, u"デジタルズーム比", u"Digital zoom ratio"},
    {0xA405, kPlain, 0, nullptr, -1, u"35mm換算焦点距離", u"Focal length 35mm film"},
    {0xA406, kPlain, 0, &kSceneCaptureType, -1, u"シーンキャプチャーモード", u"Scene capture type"},
    {0xA407, kPlain, 0, &kGainControl, -1, u"ゲインコントロール", u"Gain control"},
    {0xA408, kPlain, 0, &kContrastSharpness, -1, u"コントラスト", u"Contrast"},
    {0xA409, kPlain, 0, &kSaturation, -1, u"サチュレーション", u"Saturation"},
    {0xA40A, kPlain, 0, &kContrastSharpness, -1, u"シャープネス", u"Sharpness"},
    {0xA40B, kPlain, 0, nullptr, -1, u"デバイスセッティングディスクリプション", u"Device setting"},
    {0xA40C, kPlain, 0, &kSubjectDistanceRange, -1, u"被写体距離レンジ", u"Subject distance"},
};

// Only these tags of a maker note give rows: its own offsets mean nothing to
// the walk, and a maker note inside a maker note is never followed.
bool IsMakerNoteTag(uint16_t tag) {
  return tag == 0x0006 || tag == 0x0007 || tag == 0x0008 || tag == 0x0009 || tag == 0x000C;
}

// Null for an unlisted tag; the walk then skips the entry without a row.
const TagEntry* FindTag(uint16_t tag) {
  for (const TagEntry& entry : kTags) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

const char16_t* Pick(ExifLanguage language, const char16_t* ja, const char16_t* en) {
  return language == ExifLanguage::kJapanese ? ja : en;
}

// Space and the control characters 0x09 to 0x0D. The wide ideographic space is not among them, so
// it is kept at the end of a text.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A row's value text as stored: trailing white space removed, then cut to
// kExifTextMax characters. Only the first kExifTextMax characters are kept,
// plus whether anything but white space came after them, so endless values
// cost nothing once the stored text is known.
class RowText {
 public:
  // White space beyond the limit is dropped without setting complete_, because a later visible
  // character would still decide whether the blanks kept so far are trailing.
  void Append(std::u16string_view s) {
    for (char16_t c : s) {
      if (complete_) return;
      if (text_.size() < kExifTextMax) {
        text_.push_back(c);
      } else if (!IsSpace(c)) {
        complete_ = true;
      }
    }
  }
  void AppendAscii(const char* s) {
    while (*s && !complete_) {
      // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into a
      // character such as 0xFF80.
      char16_t c = char16_t(uint8_t(*s++));
      Append(std::u16string_view(&c, 1));
    }
  }
  // Nothing appended from now on can change the stored text.
  bool complete() const { return complete_; }
  // When complete_ is set, a visible character followed the kept text, so blanks at its end were
  // inside the value and stay. Otherwise only white space can have followed, and those blanks are
  // trailing.
  std::u16string Finish() {
    if (!complete_) {
      while (!text_.empty() && IsSpace(text_.back())) text_.pop_back();
    }
    return text_;
  }

 private:
  std::u16string text_;
  bool complete_ = false;
};

// For text that does not pass through RowText, such as the file name and the comment. It applies
// the same length limit but leaves trailing white space alone.
std::u16string Cut(std::u16string text) {
  if (text.size() > kExifTextMax) text.resize(kExifTextMax);
  return text;
}

// Numbers as printf's "%d", "%g" and "%.Ng" write them, the same in every
// build (to_chars: C locale, exponents of at least two digits).
void AppendInt(RowText& out, long long v) {
  // A 64-bit number takes at most 20 characters with its sign. to_chars writes no terminator, so
  // one place is held back for the zero that AppendAscii needs.
  char buf[24];
  *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = 0;
  out.AppendAscii(buf);
}

// `precision` counts significant digits, not decimals, and trailing zeros are left out: 72.0 gives
// "72" and 1/3 gives "0.333333".
void AppendDouble(RowText& out, double v, int precision = 6) {
  char buf[64];
  *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, precision).ptr = 0;
  out.AppendAscii(buf);
}

// Makes a row visible for a field type that the tag's format does not handle. The code is the sum
// AppendValue switches on: an exposure time stored as kShort is 32 + 3 = 35, shown as "format
// error 0023".
void AppendFormatError(RowText& out, unsigned code) {
  char buf[32];
  snprintf(buf, sizeof buf, "format error %04X", code);
  out.AppendAscii(buf);
}

// A zero denominator yields DBL_MAX, even for 0/0, so the division itself produces no infinity or
// NaN. Callers that convert to an integer have to limit the result first.
double RationalValue(double numerator, double denominator) {
  return denominator == 0 ? DBL_MAX : numerator / denominator;
}

// Slots of the offsets one directory walk keeps.
enum Slot { kNextDirectory, kExifDirectory, kStripOffsets, kGpsDirectory, kThumbnailOffset, kThumbnailLength };
using OffsetRecord = int32_t[6];

// Caps the work one file can cause: real photos have a few hundred entries,
// while a hostile one could point thousands of entries at the same long value.
struct WorkBudget {
  // Shared by all the walks of one TiffWalker: 65,536 entries and 4,194,304 components. Entries
  // that are skipped or unlisted are charged as well.
  uint32_t entries = 1u << 16;
  uint32_t components = 1u << 22;
};

// Walks one TIFF block that the caller holds. It keeps a pointer to the bytes and a reference to
// the rows, so both must outlive it. Offsets stored in the block count from tiff_. Rows are
// appended as they are found and stay when a later part proves damaged.
class TiffWalker {
 public:
  TiffWalker(const uint8_t* tiff, size_t size, ExifLanguage language, std::vector<ExifRow>& rows)
      : tiff_(tiff), size_(size), language_(language), rows_(rows) {
    // TIFF begins with "II" for little-endian or "MM" for big-endian, and one byte tells them
    // apart. This must be settled before the first U16 or U32 call.
    bigEndian_ = size_ > 0 && tiff_[0] == 'M';
  }

  // The four bytes at 4 are the TIFF header's offset of the first directory. Walk's results are
  // ignored, since a damaged directory merely ends its own rows. Only the first link to a next
  // directory is followed, so a chain that points back to itself cannot loop.
  void ReadAll() {
    OffsetRecord main = {};
    Walk(U32(4), size_, kExifRowMain, &main, false);
    if (main[kExifDirectory]) {
      // A record of its own, because this walk clears and refills what it is given; main's link to
      // the thumbnail directory is still needed afterwards.
      OffsetRecord exif = {};
      Walk(uint32_t(main[kExifDirectory]), size_, kExifRowExif, &exif, false);
    }
    if (main[kNextDirectory]) {
      // The offset is passed by value, so Walk can clear `main` and reuse it. Clearing also
      // ensures that the thumbnail offset and length read next come from this directory and not
      // from the main one.
      Walk(uint32_t(main[kNextDirectory]), size_, kExifRowThumbnail, &main, false);
      AddThumbnailSize(uint32_t(main[kThumbnailOffset]), uint32_t(main[kThumbnailLength]));
    }
  }

 private:
  // Comparing with `limit - offset` avoids a sum that could overflow, and the first test keeps
  // that difference from wrapping. With limit 12, offset 10 and length 4, the test is 4 <= 2 and
  // fails.
  bool Inside(uint64_t offset, uint64_t length, uint64_t limit) const {
    return offset <= limit && length <= limit - offset;
  }
  // Reads past the end yield 0, as in U32 and U8, so callers may read a field without checking
  // first and must accept 0 as its value.
  uint16_t U16(uint64_t at) const {
    if (!Inside(at, 2, size_)) return 0;
    const uint8_t* p = tiff_ + at;
    return bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t U32(uint64_t at) const {
    if (!Inside(at, 4, size_)) return 0;
    const uint8_t* p = tiff_ + at;
    return bigEndian_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                      : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  uint8_t U8(uint64_t at) const { return at < size_ ? tiff_[at] : 0; }

  // The directory at `offset`, whose entries and values must end by `limit`.
  // False when it reaches past the limit (the rows read so far stay).
  bool Walk(uint32_t offset, uint64_t limit, int32_t kind, OffsetRecord* record, bool makerNote) {
    // Cleared first so that a walk that stops early leaves 0, meaning absent, in the slots it did
    // not reach.
    if (record) memset(*record, 0, sizeof *record);
    if (!Inside(offset, 2, limit)) return false;
    const uint32_t count = U16(offset);
    uint64_t pos = uint64_t(offset) + 2;
    for (uint32_t i = 0; i < count; ++i, pos += 12) {
      // An entry is 12 bytes: tag (2), type (2), component count (4), then the value or its offset
      // (4). Running out of budget ends the walk just as running past the limit does.
      if (!Inside(pos, 12, limit) || budget_.entries == 0) return false;
      --budget_.entries;
      const uint16_t tag = U16(pos);
      // Skipped before its size and offset are looked at, so whatever else such an entry holds
      // cannot end the walk.
      if (tag == 0) continue;
      const uint16_t type = U16(pos + 2);
      const uint32_t components = U32(pos + 4);
      // Computed in 64 bits, as a 32-bit count times 8 would overflow 32 bits. An unknown type
      // gives 0, which passes the range check and is left to the code that builds the text.
      const uint64_t size = uint64_t(components) * TypeSize(type);
      // Values of up to 4 bytes sit in the entry itself: two shorts are read at pos + 8, while
      // three shorts take 6 bytes and are found through the offset stored there.
      const uint64_t valueAt = size <= 4 ? pos + 8 : U32(pos + 8);
      // This comes before the tag lookup, so a value out of range ends the directory even when its
      // tag would not be shown.
      if (!Inside(valueAt, size, limit)) return false;
      const TagEntry* entry = makerNote && !IsMakerNoteTag(tag) ? nullptr : FindTag(tag);
      if (!entry) continue;
      if (entry->offsetSlot >= 0) {
        // A maker note walk passes no record, so offsets have nowhere to go there.
        if (record) (*record)[entry->offsetSlot] = OffsetValue(type, valueAt);
        continue;
      }
      if (entry->format == kMakerNote) {
        // Shaped like a directory when it starts with a small entry count.
        if (type == kUndefined && size >= 2 && U16(valueAt) <= 15 && !makerNote) {
          // The walk's limit becomes the end of the note, while offsets still count from the start
          // of the TIFF block. The last argument restricts the tags and stops further nesting.
          // Rows get the kind of the enclosing directory.
          Walk(uint32_t(valueAt), valueAt + size, kind, nullptr, true);
        }
        continue;
      }
      RowText text;
      if (entry->texts) {
        AppendTableTexts(text, *entry->texts, type, components, valueAt);
      } else {
        AppendValue(text, *entry, type, components, valueAt);
      }
      std::u16string value = text.Finish();
      // A value with no visible text gives no row. Labels are non-null here because entries
      // without them have already left through one of the `continue`s above.
      if (!value.empty()) rows_.push_back({kind, Pick(language_, entry->ja, entry->en), std::move(value)});
    }
    // After the last entry, `pos` is at the 4-byte link to the next directory. It is stored only
    // by a complete walk, so a directory that breaks off leads nowhere.
    if (record) (*record)[kNextDirectory] = int32_t(U32(pos));
    return true;
  }

  // Other types give 0, which the callers treat as absent. A kLong above 0x7FFFFFFF turns negative
  // here and is cast back to uint32_t where it is used, so no bits are lost.
  int32_t OffsetValue(uint16_t type, uint64_t at) const {
    switch (type) {
      case kShort: return U16(at);
      case kSShort: return int16_t(U16(at));
      case kLong:
      case kSLong: return int32_t(U32(at));
      default: return 0;
    }
  }

  // The component as an integer for a value-text lookup; false for types that
  // never match (text and floating point).
  bool ComponentInt(uint16_t type, uint64_t at, int64_t& out) const {
    switch (type) {
      case kByte:
      case kUndefined: out = U8(at); return true;
      case kSByte: out = int8_t(U8(at)); return true;
      case kShort: out = U16(at); return true;
      case kSShort: out = int16_t(U16(at)); return true;
      case kLong:
      case kSLong: out = int32_t(U32(at)); return true;
      case kRational:
      case kSRational: {
        double v = std::trunc(Rational(type, at) + 0.5);
        // Saturate: a zero denominator gives DBL_MAX, which has no integer.
        out = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483648LL : int64_t(v);
        return true;
      }
      default: return false;
    }
  }

  // Numerator first, then denominator, 4 bytes each. Only kSRational is read as signed: the bytes
  // FF FF FF FF are -1 there and 4294967295 otherwise.
  double Rational(uint16_t type, uint64_t at) const {
    if (type == kSRational) return RationalValue(int32_t(U32(at)), int32_t(U32(at + 4)));
    return RationalValue(U32(at), U32(at + 4));
  }

  // Stands last in the loop conditions, so nothing is charged once the count is reached or the
  // text is complete.
  bool TakeComponent() {
    if (budget_.components == 0) return false;
    --budget_.components;
    return true;
  }

  // Joins the texts of all components. A type that ComponentInt refuses, such as kAscii, ends the
  // loop; if that leaves the text empty, Walk adds no row.
  void AppendTableTexts(RowText& text, const ValueTextTable& table, uint16_t type, uint32_t count,
                        uint64_t at) {
    const uint32_t step = TypeSize(type);
    for (uint32_t i = 0; i < count && !text.complete() && TakeComponent(); ++i, at += step) {
      int64_t v;
      if (!ComponentInt(type, at, v)) return;
      const ValueText* found = nullptr;
      for (size_t k = 0; k < table.count; ++k) {
        if (table.items[k].value == v) {
          found = &table.items[k];
          break;
        }
      }
      if (found) {
        text.Append(Pick(language_, found->ja, found->en));
      } else if (table.undefinedWhenMissing) {
        text.Append(Pick(language_, u"不明", u"undefined"));
      } else {
        // Spaces on both sides keep the number apart from neighbouring texts. Finish removes the
        // one at the end, but a leading one stays: a lone 9 is stored as " 9".
        text.Append(u" ");
        AppendInt(text, v);
        text.Append(u" ");
      }
    }
  }

  // Text by format and field type. Units follow a space, and where the unit is empty Finish strips
  // that space again. The rational and long cases show the first component only.
  void AppendValue(RowText& text, const TagEntry& entry, uint16_t type, uint32_t count, uint64_t at) {
    const char16_t* unit = Pick(language_, kUnits[entry.unit][0], kUnits[entry.unit][1]);
    const uint32_t step = TypeSize(type);
    switch (entry.format + type) {
      case kPlain + kByte:
      case kPlain + kSByte:
      case kPlain + kShort:
      case kPlain + kSShort:
        // Lists every component: 8, 8, 8 with the unit bits becomes "8 8 8 bits".
        for (uint32_t i = 0; i < count && !text.complete() && TakeComponent(); ++i, at += step) {
          int64_t v = 0;
          ComponentInt(type, at, v);
          AppendInt(text, v);
          text.Append(u" ");
        }
        text.Append(unit);
        return;
      case kPlain + kAscii:
      case kPlain + kUndefined:
        for (uint32_t i = 0; i < count && !text.complete() && TakeComponent(); ++i) {
          const char16_t c = U8(at + i);
          // Only printable ASCII is kept, so the terminating zero and bytes from 0x7F up vanish.
          // The version bytes 30 32 32 30 read "0220".
          if (c >= 0x20 && c < 0x7F) text.Append(std::u16string_view(&c, 1));
        }
        text.Append(u" ");
        text.Append(unit);
        return;
      case kPlain + kLong:
      case kPlain + kSLong:
        // With no components the value's range was checked for zero bytes only, so nothing is read
        // and the row is dropped. The rational cases below do the same.
        if (count == 0) return;
        AppendInt(text, int32_t(U32(at)));
        text.Append(u" ");
        text.Append(unit);
        return;
      case kPlain + kRational:
      case kPlain + kSRational:
        if (count == 0) return;
        AppendDouble(text, Rational(type, at));
        text.Append(u" ");
        text.Append(unit);
        return;
      case kAperture + kRational: {
        if (count == 0) return;
        // The stored number is an APEX value: the f-number is 2 to the power of half of it. 5
        // gives 5.657, rounded to one decimal and shown as "F5.7"; 7 gives 11.3, which two
        // significant digits turn into "F11".
        const double f = std::pow(2.0, Rational(type, at) / 2);
        text.Append(u"F");
        AppendDouble(text, std::trunc(f * 10 + 0.5) / 10, 2);
        return;
      }
      case kExposureTime + kRational: {
        if (count == 0) return;
        // Cameras write 10/1740 as readily as 1/174: the fraction is reduced
        // to 1/n, and a second or more shows as a number.
        const uint32_t numerator = U32(at), denominator = U32(at + 4);
        // A numerator of 0 would divide by zero below, and a zero denominator also fails this
        // test; both are shown through Rational. The quotient is rounded, so 3/10 reads "1/3".
        if (numerator != 0 && numerator < denominator) {
          text.Append(u"1/");
          AppendInt(text, std::llround(double(denominator) / numerator));
        } else {
          AppendDouble(text, Rational(type, at));
        }
        text.Append(u" ");
        text.Append(unit);
        return;
      }
      case kShutterSpeed + kSRational: {
        if (count == 0) return;
        // The APEX shutter value is the negative base-2 logarithm of the time in seconds: 8 means
        // 1/256 s.
        const double t = std::pow(2.0, -Rational(type, at));
        // Only times from 0 to half a second are tried as 1/n, and `t != 0` guards the division
        // when a huge value underflows. 256 is rounded to 260, giving "1/260", while 128 stays
        // 128.
        const double d = t != 0 && t <= 0.5 ? KeepSignificantDigits(2, 1 / t) : 0;
        // The 1/n form needs a whole n that fits 32 bits. A value of 1.5 gives 2.83, kept as 2.8,
        // so the time itself is shown as 0.3536.
        if (d != 0 && d == std::trunc(d) && d <= 2147483647.0) {
          text.Append(u"1/");
          AppendInt(text, (long long)d);
          text.Append(u" ");
        } else {
          AppendDouble(text, t, 4);
        }
        text.Append(unit);
        return;
      }
      case kFocalLength + kRational:
        if (count == 0) return;
        // Four digits drop the noise of the division while keeping lengths such as 5.8 intact.
        AppendDouble(text, KeepSignificantDigits(4, Rational(type, at)));
        text.Append(u" ");
        text.Append(unit);
        return;
      default:
        AppendFormatError(text, entry.format + type);
        return;
    }
  }

  // Defined after FrameText, which it uses.
  void AddThumbnailSize(uint32_t offset, uint32_t length);

  const uint8_t* tiff_;
  uint64_t size_;
  bool bigEndian_ = false;
  ExifLanguage language_;
  std::vector<ExifRow>& rows_;
  // One budget for the object's lifetime, so entries spent in the main directory are no longer
  // available to the Exif and thumbnail walks.
  WorkBudget budget_;
};

// Shared by the main image and the thumbnail, so both rows read alike. The text stays English in
// either language.
std::u16string FrameText(const JpegFrameInfo& frame) {
  RowText text;
  char buf[96];
  snprintf(buf, sizeof buf, "%d x %d pixels, %d x %d bits color", frame.width, frame.height, frame.components,
           frame.precision);
  text.AppendAscii(buf);
  return text.Finish();
}

// Reads the embedded JPEG's own frame header instead of trusting size tags. Nothing is added when
// the directory gave no offset, when the range leaves the block, or when no frame can be read.
void TiffWalker::AddThumbnailSize(uint32_t offset, uint32_t length) {
  if (offset == 0 || !Inside(offset, length, size_)) return;
  MemoryByteSource thumbnail(tiff_ + offset, length);
  JpegFrameInfo frame;
  if (!ReadJpegFrameInfo(thumbnail, frame)) return;
  rows_.push_back({kExifRowThumbnail, Pick(language_, u"縮小画像のサイズ", u"Thumbnail size"), FrameText(frame)});
}

}  // namespace

// `tiff` must point at the byte-order mark, from which all offsets count. An empty block or
// another first byte adds no rows.
void ReadTiffRows(const uint8_t* tiff, size_t size, ExifLanguage language, std::vector<ExifRow>& rows) {
  if (size == 0 || (tiff[0] != 'I' && tiff[0] != 'M')) return;
  TiffWalker(tiff, size, language, rows).ReadAll();
}

// False means the file is no Exif JPEG and `rows` is untouched. After that check a missing or
// unreadable part only costs its own rows, and the result stays true.
bool ReadExifRows(ByteSource& file, const std::u16string& fileName, ExifLanguage language,
                  const ExifCommentDecoder& decodeComment, std::vector<ExifRow>& rows) {
  if (!IsExifJpeg(file)) return false;
  rows.push_back({kExifRowMain, Pick(language, u"ファイル名", u"File Name"), Cut(fileName)});

  std::vector<uint8_t> segment;
  // 0xFE is the JPEG comment marker. The bytes carry no encoding, so turning them into text is
  // left to the caller; without a decoder there is no comment row.
  if (FindJpegSegment(file, 0xFE, segment) && decodeComment) {
    std::string bytes(segment.begin(), segment.end());
    bytes.resize(strnlen(bytes.c_str(), bytes.size()));  // the text ends at its first zero byte
    if (!bytes.empty()) {
      std::u16string comment = decodeComment(bytes);
      if (!comment.empty()) rows.push_back({kExifRowMain, Pick(language, u"コメント", u"Comment"), Cut(comment)});
    }
  }

  JpegFrameInfo frame;
  if (ReadJpegFrameInfo(file, frame)) {
    rows.push_back({kExifRowMain, Pick(language, u"JPEG 画像", u"JPeg Image"), FrameText(frame)});
  }

  // 0xE1 is the APP1 marker. Comparing 5 bytes includes the zero after "Exif", and the length test
  // comes first so that the comparison and the skip below stay within the segment.
  if (FindJpegSegment(file, 0xE1, segment) && segment.size() > 30 && memcmp(segment.data(), "Exif", 5) == 0) {
    // The 6 skipped bytes are "Exif" and two zeros; the TIFF offsets count from the byte after
    // them.
    ReadTiffRows(segment.data() + 6, segment.size() - 6, language, rows);
  }
  return true;
}

std::u16string ShootingTimeLabel(ExifLanguage language) {
  // Relies on kTags listing 0x9003 with both labels, as the lookup result is used without a null
  // check.
  return Pick(language, FindTag(0x9003)->ja, FindTag(0x9003)->en);
}

// Finds the row by its label, so `language` must be the one the rows were read with. The first
// match is taken, and `out` is left alone when there is none.
bool FindShootingDate(const std::vector<ExifRow>& rows, ExifLanguage language, std::u16string& out) {
  const std::u16string label = ShootingTimeLabel(language);
  for (const ExifRow& row : rows) {
    if (row.label != label) continue;
    // At most 31 characters are copied. The separators at 4 and 7 are replaced by position,
    // without checking that the text is a date, and the length tests cover short values.
    out = row.value.substr(0, 31);
    // "2009:05:17 10:22:31" sorts and reads as "2009-05-17 10:22:31".
    if (out.size() > 4) out[4] = u'-';
    if (out.size() > 7) out[7] = u'-';
    return true;
  }
  return false;
}

// Rounds to about `digits` significant digits. Zero, infinities and NaN come back unchanged, since
// the logarithm below has no use for them.
double KeepSignificantDigits(int digits, double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  // `h` is the unit to round to. Adding 0.8 moves the step to the next power of ten down to a
  // leading part of about 1.58: with 2 digits, 174 gives trunc(3.04) - 2 = 1, so h = 10 and the
  // result is 170; 125 gives trunc(2.90) - 2 = 0, so h = 1 and it stays 125.
  const double h = std::pow(10.0, std::trunc(std::log10(std::fabs(x)) + 0.8) - digits);
  // For extreme values the power can underflow to 0 or overflow, and dividing by it would spoil
  // the result.
  if (h == 0 || !std::isfinite(h)) return x;
  // Rounding works on the magnitude and the sign is put back afterwards, so x and -x round alike.
  const double rounded = h * std::trunc(std::fabs(x) / h + 0.5);
  return x < 0 ? -rounded : rounded;
}
