// The book settings command of an editor started in this process in edit
// mode, played with real mouse and key input: the chooser, the page-turn
// settings and the add-object flows through their dialogs and drawing loops.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/page_render.h"
#include "bookmodel/portable/spread_objects.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/dialogs/rtf_dlg.h"
#include "editor/shell/child_view.h"
#include "editor/shell/main_frame.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/portable/startup_rules.h"
#include "editor/tests/book_fixture.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/flip_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/image.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"
#include "bookmodel/portable/layout.h"
#include "resources/book_settings_ids.h"
#include "resources/book_shape_ids.h"
#include "resources/rich_text_editor_ids.h"
#include "resources/editor_ids.h"

namespace {

using booktest::TestApp;

// Input played on a thread of its own while the code under test runs its
// modal dialogs and loops on the test's thread. Every step waits for what it
// needs (a dialog, a window); a step that fails marks the script failed and
// cancels whatever is open, so that the test's thread gets back.
class InputScript {
 public:
  explicit InputScript(std::function<void(InputScript&)> steps) {
    thread_ = std::thread([this, steps] {
      steps(*this);
      finished_ = true;
    });
  }
  ~InputScript() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool failed() const { return failed_; }
  std::string failure() const { return failure_; }

  // A visible, enabled dialog of this process that has a child `marker`.
  HWND Dialog(int marker, DWORD timeout = 8000) {
    if (failed_) return nullptr;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout) {
      if (HWND found = bwtest::FindProcessDialog(marker)) {
        Sleep(150);  // let it finish painting and take the focus
        return found;
      }
      Sleep(20);
    }
    Fail("no dialog with control " + std::to_string(marker));
    return nullptr;
  }
  void Click(HWND dialog, int id) {
    HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
    if (!item) return Fail("no control " + std::to_string(id));
    RECT r;
    GetWindowRect(item, &r);
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  void ClickAt(POINT screen) {
    if (failed_) return;
    bwtest::MouseMoveTo(screen);
    Sleep(40);
    bwtest::MouseButton(true);
    Sleep(40);
    bwtest::MouseButton(false);
    Sleep(80);
  }
  void Type(const std::wstring& text) {
    if (failed_) return;
    bwtest::TypeText(text);
    Sleep(80);
  }
  void Key(WORD vk) {
    if (!failed_) bwtest::PressKey(vk);
    Sleep(80);
  }
  // Waits until the cursor is confined to `window`'s rectangle: the drawing
  // loop has started.
  bool WaitForConfinement(HWND window, DWORD timeout = 8000) {
    const DWORD start = GetTickCount();
    while (!failed_ && GetTickCount() - start < timeout) {
      RECT clip, w;
      GetClipCursor(&clip);
      GetWindowRect(window, &w);
      if (EqualRect(&clip, &w)) return true;
      Sleep(20);
    }
    Fail("the drawing loop did not start");
    return false;
  }
  // Each step waits until the drawing loop has taken it: on a busy machine
  // a loop that falls behind would otherwise see the release before the
  // last moves.
  void Drag(POINT from, POINT to, const std::function<void()>& midway = nullptr) {
    if (failed_) return;
    HWND loop = WindowFromPoint(from);
    bwtest::MouseMoveTo(from);
    Taken(loop);
    bwtest::MouseButton(true);
    Taken(loop);
    for (int i = 1; i <= 8; ++i) {
      bwtest::MouseMoveTo({from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
      Taken(loop);
      if (i == 6 && midway) midway();
    }
    bwtest::MouseButton(false);
    Sleep(100);
  }
  // Returns once the thread of `window` has answered two messages sent after
  // the input: its loop has been round again and taken what was queued.
  static void Taken(HWND window) {
    for (int i = 0; i < 2; ++i) SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    Sleep(20);
  }
  void Shot(HWND window, const std::wstring& name) {
    if (!window || failed_) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(100);
    bwtest::SaveWindowScreenshot(window, name + (IsJapaneseSystem() ? L"_ja" : L"_en"));
  }
  void Fail(const std::string& why) {
    if (failed_.exchange(true)) return;
    failure_ = why;
    // Close whatever is open until the code under test has returned.
    std::thread([this] {
      for (int i = 0; i < 200 && !finished_; ++i) {
        bwtest::PressKey(VK_ESCAPE);
        Sleep(50);
      }
    }).detach();
  }

 private:
  std::thread thread_;
  std::atomic<bool> failed_{false};
  std::atomic<bool> finished_{false};
  std::string failure_;
};

// Book Settings, Add Object, then `radio` of the object chooser: the plain
// one (marked by its link choice) or the ledger editions' (by clip art).
void ChooseObject(InputScript& s, int radio, bool ledger = false) {
  s.Click(s.Dialog(IDC_SETTINGS_ADD_OBJECT), IDC_SETTINGS_ADD_OBJECT);
  HWND chooser = s.Dialog(ledger ? IDC_OBJECT_CLIP_ART : IDC_OBJECT_LINK);
  s.Click(chooser, radio);
  s.Click(chooser, IDOK);
}

// In a dialog of two choices, the second one, then OK.
void ChooseSecond(InputScript& s, int secondId) {
  HWND dialog = s.Dialog(secondId);
  s.Click(dialog, secondId);
  s.Click(dialog, IDOK);
}

// Within a pixel or so of what the drag meant, in spread units.
void ExpectNear(const SpreadRect& got, const SpreadRect& want) {
  EXPECT_NEAR(got.left, want.left, 30);
  EXPECT_NEAR(got.top, want.top, 30);
  EXPECT_NEAR(got.right, want.right, 30);
  EXPECT_NEAR(got.bottom, want.bottom, 30);
}

std::vector<std::wstring> TempFilesLike(const std::wstring& ext) {
  std::vector<std::wstring> out;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  for (const std::wstring& name : bwtest::FilesIn(temp)) {
    std::wstring e;
    GetPathExt(name, e);
    if (_wcsicmp(e.c_str(), ext.c_str()) == 0) out.push_back(name);
  }
  return out;
}

class BookSettingsTest : public ::testing::Test {
 protected:
  void Open(bool rightToLeft = false, bool restricted = false) {
    SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
    for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
    WriteProfileIntEx(L"app", L"tnsize2", 0, false);
    folder = booktest::WriteBookFolder(dir / L"00000001", 3, rightToLeft);
    ASSERT_FALSE(folder.empty());
    if (restricted) {
      CBook stored;
      ASSERT_EQ(LoadBookData(&stored, folder, nullptr, FALSE), 1);
      stored.m_profile.bytes[profile_offset::kMusicNotOffered] = 1;
      ASSERT_EQ(SaveBookData(folder, &stored), 1);
    }
    frame = booktest::StartEditorInProcess(app, folder);
    ASSERT_TRUE(frame);
    bwtest::PumpMessagesFor(300);
    tempRtf = TempFilesLike(L".rtf");
    tempUrl = TempFilesLike(L".url");
  }
  void ShowSpread(int spread) {
    CBookWnd* b = book();
    b->m_bFrontCover = 0;
    b->m_bBackCover = 0;
    b->m_nCurSpread = spread;
    b->Refresh(TRUE);
    bwtest::PumpMessagesFor(200);
  }
  void TearDown() override {
    if (app) app->End();
  }
  CChildView& view() { return frame->m_wndView; }
  CBookWnd* book() { return TheBookWnd(); }
  void BookSettings() { SendMessageW(view().hwnd(), WM_COMMAND, MAKEWPARAM(ID_VIEW_BOOK_SETTINGS, BN_CLICKED), 0); }
  // Book Settings with the user's part played by `steps`; a failure names
  // the step that did not find what it waited for.
  ::testing::AssertionResult Play(const std::function<void(InputScript&)>& steps,
                                  const std::function<void()>& command = nullptr) {
    InputScript script(steps);
    if (command)
      command();
    else
      BookSettings();
    script.Join();
    if (script.failed()) return ::testing::AssertionFailure() << script.failure();
    return ::testing::AssertionSuccess();
  }
  size_t ObjectCount() {
    CBookWnd* b = book();
    return b->m_arrAddFiles.size() + b->m_arrClipArts.size() + b->m_arrLinks.size() + b->m_arrShapes.size();
  }
  // The book as its data file holds it after the view saved it.
  std::unique_ptr<CBook> Saved() {
    view().SaveBook();
    auto saved = std::make_unique<CBook>();
    saved->m_bOwnFolder = 1;
    saved->m_strBookDir = folder;
    EXPECT_EQ(LoadBookData(saved.get(), folder, nullptr, FALSE), 1);
    return saved;
  }
  // The page viewer's point at fractions of its client area, on the screen.
  POINT ViewerPoint(double fx, double fy) {
    HWND viewer = book()->PageWnd()->hwnd();
    RECT c;
    GetClientRect(viewer, &c);
    POINT p = {LONG(fx * c.right), LONG(fy * c.bottom)};
    ClientToScreen(viewer, &p);
    return p;
  }
  void ShotOfSpread(const std::wstring& name) {
    bwtest::PumpMessagesFor(200);
    bwtest::SaveWindowScreenshot(book()->hwnd(), name + (IsJapaneseSystem() ? L"_ja" : L"_en"));
  }
  // Nothing of a cancelled flow stays behind.
  void ExpectNoLeftovers() {
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_TRUE(bwtest::FilesIn(JoinPath(folder, L"add")).empty());
    EXPECT_EQ(TempFilesLike(L".rtf"), tempRtf);
    EXPECT_EQ(TempFilesLike(L".url"), tempUrl);
  }

  bwtest::TempDir dir;
  std::wstring folder;
  std::unique_ptr<TestApp> app;
  CMainFrame* frame = nullptr;
  std::vector<std::wstring> tempRtf, tempUrl;
};

TEST_F(BookSettingsTest, TheChooserOffersMusicOnlyWithoutTheMediaRestriction) {
  for (bool restricted : {false, true}) {
    Open(false, restricted);
    bool musicEnabled = !restricted;
    std::wstring caption;
    ASSERT_TRUE(Play([&](InputScript& s) {
      HWND chooser = s.Dialog(IDC_SETTINGS_MUSIC);
      if (!chooser) return;
      wchar_t text[64] = {};
      GetWindowTextW(chooser, text, 64);
      caption = text;
      musicEnabled = IsWindowEnabled(GetDlgItem(chooser, IDC_SETTINGS_MUSIC)) != 0;
      if (!restricted) s.Shot(chooser, L"book_settings_chooser");
      s.Click(chooser, IDCANCEL);
    }));
    EXPECT_EQ(caption, IsJapaneseSystem() ? L"各種設定" : L"Book Settings");
    EXPECT_EQ(musicEnabled, !restricted);
    EXPECT_EQ(ObjectCount(), 0u);
    app->End();
    app.reset();
  }
}

TEST_F(BookSettingsTest, FlippingSettingsAreStoredAndTheNextTurnUsesTheNewKind) {
  Open();
  ShowSpread(0);
  WriteProfileIntEx(L"proto", L"fliptype", 0, false);
  WriteProfileIntEx(L"proto", L"flipdir", 0, false);
  // Cancel first: every byte of the profile stays.
  std::vector<uint8_t> before(book()->m_profile.bytes, book()->m_profile.bytes + sizeof book()->m_profile.bytes);
  {
    ASSERT_TRUE(Play([](InputScript& s) {
      s.Click(s.Dialog(IDC_SETTINGS_FLIP), IDC_SETTINGS_FLIP);
      HWND flip = s.Dialog(IDC_FLIP_TYPE2);
      s.Click(flip, IDC_FLIP_TYPE2);
      s.Click(flip, IDC_FLIP_SOUND);
      s.Click(flip, IDC_FLIP_RIGHT);
      s.Click(flip, IDCANCEL);
    }));
  }
  EXPECT_EQ(std::memcmp(before.data(), book()->m_profile.bytes, before.size()), 0);

  ASSERT_TRUE(Play([](InputScript& s) {
    s.Click(s.Dialog(IDC_SETTINGS_FLIP), IDC_SETTINGS_FLIP);
    HWND flip = s.Dialog(IDC_FLIP_TYPE2);
    s.Shot(flip, L"flip_settings");
    s.Click(flip, IDC_FLIP_TYPE2);
    s.Click(flip, IDC_FLIP_SOUND);
    s.Click(flip, IDC_FLIP_RIGHT);
    s.Click(flip, IDOK);
  }));
  const _BOOKPROFILE& p = book()->m_profile;
  EXPECT_EQ(p.PageTurnType(), 1);
  EXPECT_TRUE(p.RightToLeft());
  EXPECT_TRUE(p.PageTurnSound());
  EXPECT_EQ(GetProfileIntEx(L"proto", L"fliptype", -1, false), 1);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"flipdir", -1, false), 1);
  // The stored book keeps them too.
  std::unique_ptr<CBook> saved = Saved();
  EXPECT_EQ(saved->m_profile.PageTurnType(), 1);
  EXPECT_TRUE(saved->m_profile.RightToLeft());
  EXPECT_TRUE(saved->m_profile.PageTurnSound());
  // The next turn animates with the second kind.
  book()->GoToSpread(1, FALSE);
  ASSERT_NE(book()->FlipAnimation(), nullptr);
  EXPECT_NE(dynamic_cast<CFlipType2*>(book()->FlipAnimation()), nullptr);
  EXPECT_EQ(book()->m_nCurSpread, 1);
}

TEST_F(BookSettingsTest, AddObjectOnACoverIsRefused) {
  Open();
  book()->m_bFrontCover = 1;
  bwtest::MessageRecorder messages;
  ASSERT_TRUE(Play([](InputScript& s) { s.Click(s.Dialog(IDC_SETTINGS_ADD_OBJECT), IDC_SETTINGS_ADD_OBJECT); }));
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0], IsJapaneseSystem() ? L"表紙と裏表紙には追加できません。"
                                                    : L"Open the spread page you want to add an image.");
  EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(BookSettingsTest, APictureIsCopiedIntoTheBookAndPlacedAtAThirdCentred) {
  Open();
  ShowSpread(1);
  const std::wstring photo = dir / L"wide.jpg";
  ASSERT_TRUE(booktest::SaveJpeg(photo, 3000, 2000, RGB(30, 160, 60)));
  ASSERT_TRUE(Play([&](InputScript& s) {
    s.Click(s.Dialog(IDC_SETTINGS_ADD_OBJECT), IDC_SETTINGS_ADD_OBJECT);
    HWND chooser = s.Dialog(IDC_OBJECT_LINK);
    s.Shot(chooser, L"add_object_chooser");
    s.Click(chooser, IDOK);
    HWND where = s.Dialog(IDC_ADD_REMOTE);
    s.Shot(where, L"add_object_local_or_remote");
    s.Click(where, IDOK);
    HWND open = s.Dialog(0x47C);  // the file name box of the open dialog
    s.Click(open, 0x47C);
    s.Type(photo);
    s.Key(VK_RETURN);
  }));
  std::unique_ptr<CBook> saved = Saved();
  ASSERT_EQ(saved->m_arrAddFiles.size(), 1u);
  const _SPADD& add = *saved->m_arrAddFiles[0];
  EXPECT_EQ(add.spread, 1);
  // 341 x 227 pixels centred on the 1024 x 768 spread.
  EXPECT_EQ(add.rect, SpaddRectFromPixels({341, 270, 682, 497}, 1024, 768, false));
  std::wstring name;
  GetPathFileName(std::wstring(add.path.begin(), add.path.end()), name);
  EXPECT_EQ(name, L"wide.jpg");
  EXPECT_EQ(PathExists(JoinPath(JoinPath(folder, L"add"), L"wide.jpg")), kPathFile);
  ShotOfSpread(L"add_object_picture");
}

// A picture of grain that JPEG cannot make small: a file the summary's size
// shows.
bool SaveGrainJpeg(const std::wstring& path, int w, int h) {
  CImg grain;
  if (!grain.Create(w, h, 24)) return false;
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(grain.GetPixelAddress(0, y));
    for (int i = 0; i < w * 3; ++i) row[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  }
  return grain.SaveAsJpeg(path);
}

// Cover pictures, music and added objects are files of the book folder: the
// summary's size follows each of them as soon as its dialog is closed.
TEST_F(BookSettingsTest, TheSummarySizeFollowsCoverMusicAndAddedObjects) {
  Open();
  ShowSpread(1);
  const int w = book()->m_profile.PageWidthForUse(), h = book()->m_profile.PageHeightForUse();
  const std::wstring picture = dir / L"grain.jpg", music = dir / L"tune.wav";
  ASSERT_TRUE(SaveGrainJpeg(picture, w, h));
  // Over half a megabyte of silence.
  const uint32_t rate = 22050, samples = 600000;
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::string wav = "RIFF" + u32(36 + samples) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate) + u16(1) +
        u16(8) + "data" + u32(samples) + std::string(samples, char(0x80));
  ASSERT_TRUE(bwtest::WriteBytes(music, wav));
  SetBookShapePickers({[&](HWND, bool, const std::wstring&, const wchar_t*, std::wstring& path) {
                         path = music;
                         return true;
                       },
                       nullptr, nullptr});
  struct Change {
    const char* what;
    std::function<void(InputScript&)> steps;
  };
  const Change changes[] = {
      {"front cover",
       [&](InputScript& s) {
         s.Click(s.Dialog(IDC_SETTINGS_COVER), IDC_SETTINGS_COVER);
         HWND cover = s.Dialog(IDC_COVER_TITLE);
         if (!cover) return;
         booktest::DropOnWell(cover, IDC_COVER_FRONT, picture);
         for (int i = 0; i < 250 && PathExists(book()->GetFrontCoverPath()) != kPathFile; ++i) Sleep(20);
         s.Click(cover, IDOK);
       }},
      {"music",
       [&](InputScript& s) {
         s.Click(s.Dialog(IDC_SETTINGS_MUSIC), IDC_SETTINGS_MUSIC);
         HWND dialog = s.Dialog(IDC_BGM_SELECT);
         s.Click(dialog, IDC_BGM_SELECT);
         for (int i = 0; i < 250 && !IsWindowEnabled(GetDlgItem(dialog, IDC_BGM_PLAY)); ++i) Sleep(20);
         s.Click(dialog, IDOK);
       }},
      {"added picture",
       [&](InputScript& s) {
         ChooseObject(s, IDC_OBJECT_FILE);
         s.Click(s.Dialog(IDC_ADD_REMOTE), IDOK);
         HWND open = s.Dialog(0x47C);  // the file name box of the open dialog
         s.Click(open, 0x47C);
         s.Type(picture);
         s.Key(VK_RETURN);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const std::wstring before = view().SummaryText();
    ASSERT_TRUE(Play(change.steps));
    bwtest::PumpMessagesFor(200);
    uint64_t bytes = 0;
    ASSERT_TRUE(GetFolderSize(bytes, book()->GetFilesFolder()));
    const std::wstring megabytes = FormatText(L"(%.1f MB)", double(bytes) / 1048576.0);
    ASSERT_EQ(before.find(megabytes), std::wstring::npos) << "a change too small to show: " << before;
    EXPECT_NE(view().SummaryText().find(megabytes), std::wstring::npos) << view().SummaryText() << " " << megabytes;
  }
  SetBookShapePickers({});
}

// A file the book does not take is a failure the user is told about.
TEST_F(BookSettingsTest, ARefusedFileIsToldAndAddsNothing) {
  Open();
  ShowSpread(0);
  const std::wstring notes = dir / L"notes.txt";
  ASSERT_TRUE(bwtest::WriteBytes(notes, "plain text"));
  bwtest::MessageRecorder messages;
  ASSERT_TRUE(Play([&](InputScript& s) {
    ChooseObject(s, IDC_OBJECT_FILE);
    s.Click(s.Dialog(IDC_ADD_REMOTE), IDOK);
    HWND open = s.Dialog(0x47C);
    s.Click(open, 0x47C);
    s.Type(notes);
    s.Key(VK_RETURN);
  }));
  EXPECT_EQ(messages.texts(), std::vector<std::wstring>{IsJapaneseSystem() ? L"このファイルは追加できません。"
                                                                            : L"This file cannot be added."});
  ExpectNoLeftovers();
}

TEST_F(BookSettingsTest, ARemoteAddressBecomesAShortcutInTheBook) {
  Open();
  ShowSpread(0);
  ASSERT_TRUE(Play([&](InputScript& s) {
    ChooseObject(s, IDC_OBJECT_FILE);
    ChooseSecond(s, IDC_ADD_REMOTE);
    HWND url = s.Dialog(IDC_URL_EDIT);
    s.Click(url, IDC_URL_EDIT);
    s.Type(L"http://www.example.com/movie.wmv");
    s.Shot(url, L"add_object_url");
    s.Click(url, IDOK);
  }));
  std::unique_ptr<CBook> saved = Saved();
  ASSERT_EQ(saved->m_arrAddFiles.size(), 1u);
  const _SPADD& add = *saved->m_arrAddFiles[0];
  std::wstring path(add.path.begin(), add.path.end()), ext;
  GetPathExt(path, ext);
  EXPECT_EQ(ext, L".url");
  wchar_t stored[300] = {};
  GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", stored, 300, path.c_str());
  EXPECT_STREQ(stored, L"http://www.example.com/movie.wmv");
  EXPECT_EQ(add.rect, SpaddRectFromPixels({409, 307, 614, 460}, 1024, 768, false));  // the middle fifth
  EXPECT_EQ(TempFilesLike(L".url"), tempUrl);  // the temporary shortcut is gone
}

TEST_F(BookSettingsTest, ALinkAreaIsDraggedOutAndStoredMirroredForRightToLeft) {
  for (bool rtl : {false, true}) {
    Open(rtl);
    ShowSpread(0);
    bwtest::MessageRecorder messages;
    DWORD bandStyle = 0;
    BYTE bandAlpha = 0;
    ASSERT_TRUE(Play([&](InputScript& s) {
      ChooseObject(s, IDC_OBJECT_LINK);
      HWND kind = s.Dialog(IDC_LINK_SPREAD);
      s.Shot(kind, L"add_object_link_kind");
      s.Click(kind, IDOK);
      HWND spread = s.Dialog(IDC_SPREAD_UP10);
      s.Click(spread, IDC_SPREAD_UP1);
      s.Shot(spread, L"add_object_link_spread");
      s.Click(spread, IDOK);
      if (!s.WaitForConfinement(book()->PageWnd()->hwnd())) return;
      s.Drag(ViewerPoint(0.1, 0.2), ViewerPoint(0.3, 0.6), [&] {
        if (HWND band = FindWindowW(L"BwRectWnd", nullptr)) {
          bandStyle = DWORD(GetWindowLongPtrW(band, GWL_EXSTYLE));
          GetLayeredWindowAttributes(band, nullptr, &bandAlpha, nullptr);
        }
      });
    }));
    EXPECT_EQ(messages.texts(), std::vector<std::wstring>{IsJapaneseSystem()
                                                               ? L"リンクを設定する領域を、マウスで指定してください。"
                                                               : L"Select the linked area."});
    EXPECT_TRUE(bandStyle & WS_EX_LAYERED);
    EXPECT_EQ(bandAlpha, 127);
    // The loop let the cursor and the mouse go.
    RECT clip, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetClipCursor(&clip);
    EXPECT_TRUE(EqualRect(&clip, &screen));
    EXPECT_EQ(GetCapture(), nullptr);
    std::unique_ptr<CBook> saved = Saved();
    ASSERT_EQ(saved->m_arrLinks.size(), 1u);
    const _SPLINK& link = *saved->m_arrLinks[0];
    EXPECT_EQ(link.target, 1);
    EXPECT_EQ(link.spread, 0);
    ExpectNear(link.rect, rtl ? SpreadRect{7000, 2000, 9000, 6000} : SpreadRect{1000, 2000, 3000, 6000});
    if (!rtl) ShotOfSpread(L"add_object_link");
    app->End();
    app.reset();
  }
}

// The spread as the page renderer draws it for the screen.
std::unique_ptr<CImg> RenderSpread(CBook& book, int spread) {
  _RENDERINFO info;
  info.profile = &book.m_profile;
  info.index = spread;
  return std::unique_ptr<CImg>(RenderPageImage(&info, &book));
}

// Pixels that differ between two renderings inside `r`.
int ChangedPixels(const CImg& a, const CImg& b, const RECT& r) {
  int changed = 0;
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, a.GetHeight()); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, a.GetWidth()); ++x)
      if (std::memcmp(a.GetPixelAddress(x, y), b.GetPixelAddress(x, y), 3) != 0) ++changed;
  return changed;
}

TEST_F(BookSettingsTest, ATypedTextIsSavedAsRichTextInTheBookAndDrawnOnTheSpread) {
  Open();
  ShowSpread(0);
  std::unique_ptr<CImg> before = RenderSpread(*book(), 0);
  ASSERT_TRUE(before);
  ASSERT_TRUE(Play([&](InputScript& s) {
    ChooseObject(s, IDC_OBJECT_TEXT);
    HWND editor = s.Dialog(IDC_RTF_EDIT);
    s.Click(editor, IDC_RTF_EDIT);
    s.Type(L"Our first day at the sea");
    s.Shot(editor, L"add_object_text");
    s.Click(editor, IDOK);
  }));
  std::unique_ptr<CBook> saved = Saved();
  ASSERT_EQ(saved->m_arrAddFiles.size(), 1u);
  const _SPADD& add = *saved->m_arrAddFiles[0];
  const std::wstring path(add.path.begin(), add.path.end());
  std::wstring ext;
  GetPathExt(path, ext);
  EXPECT_EQ(ext, L".rtf");
  EXPECT_EQ(_wcsicmp(path.substr(0, path.rfind(L'\\')).c_str(), JoinPath(folder, L"add").c_str()), 0) << path;
  const std::string rtf = bwtest::ReadBytes(path);
  EXPECT_NE(rtf.find("Our first day at the sea"), std::string::npos) << rtf;
  EXPECT_FALSE(std::regex_search(rtf, std::regex(R"(\\b(?![a-z]))"))) << rtf;  // not bold
  EXPECT_EQ(TempFilesLike(L".rtf"), tempRtf);  // the temporary text is gone
  // Drawn in its box on the spread.
  std::unique_ptr<CImg> after = RenderSpread(*book(), 0);
  ASSERT_TRUE(after);
  const SpreadRect px = SpreadRectToPixels(add.rect, after->GetWidth(), after->GetHeight(), false);
  EXPECT_GT(px.right - px.left, 20);
  EXPECT_GT(ChangedPixels(*before, *after, RECT{px.left, px.top, px.right, px.bottom}), 50);
  ShotOfSpread(L"add_object_text_spread");
}

// The address is kept as the user typed it; opening it is the link's business.
TEST_F(BookSettingsTest, ALinkToAnAddressKeepsItAsTyped) {
  Open();
  ShowSpread(2);
  bwtest::MessageRecorder messages;
  const std::wstring typed = L"www.example.com/Our Trip?day=1";
  ASSERT_TRUE(Play([&](InputScript& s) {
    ChooseObject(s, IDC_OBJECT_LINK);
    ChooseSecond(s, IDC_LINK_REMOTE);
    HWND url = s.Dialog(IDC_URL_EDIT);
    s.Click(url, IDC_URL_EDIT);
    s.Type(typed);
    s.Click(url, IDOK);
    if (!s.WaitForConfinement(book()->PageWnd()->hwnd())) return;
    s.Drag(ViewerPoint(0.5, 0.5), ViewerPoint(0.7, 0.9));
  }));
  std::unique_ptr<CBook> saved = Saved();
  ASSERT_EQ(saved->m_arrLinks.size(), 1u);
  const _SPLINK& link = *saved->m_arrLinks[0];
  EXPECT_EQ(link.spread, 2);
  EXPECT_EQ(link.target, -1);
  EXPECT_EQ(std::wstring(link.address.begin(), link.address.end()), typed);
  ExpectNear(link.rect, {5000, 5000, 7000, 9000});
}

TEST_F(BookSettingsTest, ClipArtGoesToTheCentreOfTheSpread) {
  Open();
  ShowSpread(0);
  TheApp()->m_nEdition = 2;  // the ledger editions offer clip art and shapes
  ASSERT_TRUE(Play([&](InputScript& s) {
    s.Click(s.Dialog(IDC_SETTINGS_ADD_OBJECT), IDC_SETTINGS_ADD_OBJECT);
    HWND chooser = s.Dialog(IDC_OBJECT_CLIP_ART);
    s.Shot(chooser, L"add_object_chooser_ledger");
    s.Click(chooser, IDC_OBJECT_CLIP_ART);
    s.Click(chooser, IDOK);
    HWND clip = s.Dialog(IDC_CLIP_PICTURES);
    s.Shot(clip, L"add_object_clip_art");
    // The list reaches down to the buttons (no band left by whole items).
    RECT list, ok;
    GetWindowRect(GetDlgItem(clip, IDC_CLIP_PICTURES), &list);
    GetWindowRect(GetDlgItem(clip, IDOK), &ok);
    EXPECT_LT(ok.top - list.bottom, 20);
    s.Click(clip, IDOK);
  }));
  std::unique_ptr<CBook> saved = Saved();
  ASSERT_EQ(saved->m_arrClipArts.size(), 1u);
  EXPECT_EQ(*saved->m_arrClipArts[0], (_SPCA{0, 30050, 0, 5000, 5000}));
  ShotOfSpread(L"add_object_clip_art_spread");
}

TEST_F(BookSettingsTest, ShapesAreDrawnOnThePageViewer) {
  Open();
  ShowSpread(0);
  TheApp()->m_nEdition = 2;
  struct Case {
    int kind;
    int radio;
  };
  for (Case c : {Case{kShapeRectangle, 1151}, Case{kShapeArrow, 1150}, Case{kShapeEllipseCallout, 1154}}) {
    SCOPED_TRACE(c.kind);
    const size_t before = book()->m_arrShapes.size();
    ASSERT_TRUE(Play([&](InputScript& s) {
      ChooseObject(s, IDC_OBJECT_SHAPE, true);
      HWND kind = s.Dialog(1154);
      if (c.kind == kShapeRectangle) s.Shot(kind, L"add_object_shape_kind");
      s.Click(kind, c.radio);
      s.Click(kind, IDOK);
      HWND settings = s.Dialog(IDC_SHAPE_COLOUR);
      if (c.kind == kShapeRectangle) s.Shot(settings, L"add_object_shape_settings");
      s.Click(settings, IDC_WIDTH_THICK);
      s.Click(settings, IDOK);
      if (!s.WaitForConfinement(book()->PageWnd()->hwnd())) return;
      s.Drag(ViewerPoint(0.2, 0.25), ViewerPoint(0.4, 0.75));
      if (c.kind == kShapeEllipseCallout) {
        // The tip's drawing loop has begun: its preview (the tip anchored
        // at 0, 0) is up and the cursor is confined again.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 8000; Sleep(10)) {
          const _SPSHAPE* drawing = book()->m_pDrawingShape;
          if (drawing && drawing->x1 == 0 && drawing->y1 == 0) break;
        }
        if (!s.WaitForConfinement(book()->PageWnd()->hwnd())) return;
        bwtest::MouseMoveTo(ViewerPoint(0.6, 0.5));
        Sleep(100);
        s.ClickAt(ViewerPoint(0.6, 0.5));
      }
    }));
    ASSERT_EQ(book()->m_arrShapes.size(), before + 1);
    const _SPSHAPE& shape = *book()->m_arrShapes.back();
    EXPECT_EQ(shape.kind, c.kind);
    EXPECT_EQ(shape.lineWidth, 10);
    EXPECT_EQ(shape.headSize, 40);
    EXPECT_EQ(shape.colour, RGB(255, 0, 0));
    const SpreadRect dragged = {2000, 2500, 4000, 7500};
    if (c.kind == kShapeArrow)
      ExpectNear({shape.x1, shape.y1, shape.x2, shape.y2}, dragged);
    else
      ExpectNear(shape.box, dragged);
    if (c.kind == kShapeEllipseCallout) ExpectNear({0, 0, shape.x2, shape.y2}, {0, 0, 6000, 5000});
    EXPECT_EQ(GetCapture(), nullptr);
  }
  std::unique_ptr<CBook> saved = Saved();
  EXPECT_EQ(saved->m_arrShapes.size(), 3u);
  ShotOfSpread(L"add_object_shapes");
}

TEST_F(BookSettingsTest, TheTextEntryHintCanBeDeclinedForGood) {
  Open();
  TheApp()->m_nEdition = 2;
  WriteAppProfileInt(L"app", L"dntdspittxtmsg", 0);
  std::wstring text;
  ASSERT_TRUE(Play(
      [&](InputScript& s) {
        HWND hint = s.Dialog(IDC_HINT_DONT_SHOW);
        if (!hint) return;
        wchar_t buffer[256] = {};
        GetDlgItemTextW(hint, IDC_HINT_TEXT, buffer, 256);
        text = buffer;
        s.Shot(hint, L"text_entry_hint");
        s.Click(hint, IDC_HINT_DONT_SHOW);
        s.Click(hint, IDOK);
      },
      [&] { SendMessageW(view().hwnd(), WM_VIEW_TEXT_HINT, 0, 0); }));
  EXPECT_EQ(text, LoadResourceString(IDS_HINT_LEDGER));
  EXPECT_EQ(GetAppProfileInt(L"app", L"dntdspittxtmsg", 0), 1u);
}

// Cancel in each dialog of each flow: nothing is added and no file stays.
TEST_F(BookSettingsTest, CancelInAnyDialogAddsNothing) {
  Open();
  ShowSpread(0);
  // The dialogs to pass with OK (marker, choice clicked first or 0) before
  // the one cancelled.
  struct Step {
    int marker, choice;
  };
  struct Case {
    int edition;
    std::vector<Step> steps;
  };
  const Step settings = {IDC_SETTINGS_ADD_OBJECT, 0};
  const Case cases[] = {
      {0, {settings, {IDC_OBJECT_LINK, 0}}},
      {0, {settings, {IDC_OBJECT_LINK, IDC_OBJECT_TEXT}, {IDC_RTF_EDIT, 0}}},
      {0, {settings, {IDC_OBJECT_LINK, 0}, {IDC_ADD_REMOTE, IDC_ADD_REMOTE}, {IDC_URL_EDIT, 0}}},
      {0, {settings, {IDC_OBJECT_LINK, 0}, {IDC_ADD_REMOTE, 0}, {0x47C, 0}}},
      {0, {settings, {IDC_OBJECT_LINK, IDC_OBJECT_LINK}, {IDC_LINK_SPREAD, 0}, {IDC_SPREAD_UP1, 0}}},
      {0, {settings, {IDC_OBJECT_LINK, IDC_OBJECT_LINK}, {IDC_LINK_SPREAD, IDC_LINK_REMOTE}, {IDC_URL_EDIT, 0}}},
      {2, {settings, {IDC_OBJECT_CLIP_ART, IDC_OBJECT_CLIP_ART}, {IDC_CLIP_PICTURES, 0}}},
      {2, {settings, {IDC_OBJECT_CLIP_ART, IDC_OBJECT_SHAPE}, {1154, 0}}},
      {2, {settings, {IDC_OBJECT_CLIP_ART, IDC_OBJECT_SHAPE}, {1154, 0}, {IDC_SHAPE_COLOUR, 0}}},
  };
  for (const Case& c : cases) {
    TheApp()->m_nEdition = c.edition;
    ASSERT_TRUE(Play([&](InputScript& s) {
      for (size_t i = 0; i < c.steps.size(); ++i) {
        HWND dialog = s.Dialog(c.steps[i].marker);
        if (c.steps[i].choice) s.Click(dialog, c.steps[i].choice);
        if (i == 0) {
          s.Click(dialog, c.steps[i].marker);  // the chooser's Add Object
        } else if (i + 1 < c.steps.size()) {
          s.Click(dialog, IDOK);
        } else if (c.steps[i].marker == 0x47C) {
          s.Key(VK_ESCAPE);  // the open dialog
        } else {
          s.Click(dialog, IDCANCEL);
        }
      }
    })) << " case " << (&c - cases);
    ExpectNoLeftovers();
  }
  // A degenerate drag: a box of no height adds nothing either.
  ASSERT_TRUE(Play([&](InputScript& s) {
    ChooseObject(s, IDC_OBJECT_SHAPE, true);
    HWND kind = s.Dialog(1154);
    s.Click(kind, 1151);  // a rectangle
    s.Click(kind, IDOK);
    s.Click(s.Dialog(IDC_SHAPE_COLOUR), IDOK);
    if (!s.WaitForConfinement(book()->PageWnd()->hwnd())) return;
    s.Drag(ViewerPoint(0.2, 0.5), ViewerPoint(0.4, 0.5));
  }));
  ExpectNoLeftovers();
}

}  // namespace

namespace {

// Driver steps that wait until the editor has read its book and shown it:
// the last step of its start selects the first photo in the photo list, then
// the frame is the current window again.
constexpr const wchar_t* kBookShown =
    L" item 59648 item 300 wait-result 392 0 0 0 15000 wait-window class:PagewrightFrame";

// The editor run as the user runs it, driven by bwdriver: Book Settings
// shows the chooser, whose Music button is disabled for a book with the
// media restriction; Add Object with the front cover on show is refused.
TEST(BookSettingsRun, TheChooserOfARestrictedBookHasMusicDisabled) {
  bwtest::TempDir dir;
  SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
  for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
  std::wstring folder = booktest::WriteBookFolder(dir / L"00000002", 2, false);
  ASSERT_FALSE(folder.empty());
  CBook stored;
  ASSERT_EQ(LoadBookData(&stored, folder, nullptr, FALSE), 1);
  stored.m_profile.bytes[profile_offset::kMusicNotOffered] = 1;
  stored.m_profile.SetShownSpread(-2);  // the front cover
  ASSERT_EQ(SaveBookData(folder, &stored), 1);

  std::wstring shot = JoinPath(bwtest::ScreenshotDir(), std::wstring(L"book_settings_run_") +
                                                            (IsJapaneseSystem() ? L"ja" : L"en") + L".png");
  CreateFolderPath(bwtest::ScreenshotDir());
  wchar_t full[MAX_PATH] = {};
  if (GetFullPathNameW(shot.c_str(), MAX_PATH, full, nullptr)) shot = full;
  const std::wstring frame = L" wait-window class:PagewrightFrame 15000";
  bwtest::DriverRun run = bwtest::RunDriver(
      L"start \"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" \\\"" + folder + L"\\\"\"" + frame +
      kBookShown + L" command 413 wait-window class:#32770 text screenshot " + bwtest::Quoted(shot) +
      L" item 1349 window-info wait-window class:#32770 item 1342 window-info wait-window class:#32770 command 1344 msgbox press OK" +
      frame + L" post 256 27 0 wait-exit 15000");
  EXPECT_NE(run.output.find(IsJapaneseSystem() ? L"各種設定" : L"Book Settings"), std::wstring::npos) << run.output;
  // Music disabled, Flipping Animation enabled.
  size_t music = run.output.find(L" style 0x");
  ASSERT_NE(music, std::wstring::npos) << run.output;
  size_t flip = run.output.find(L" style 0x", music + 1);
  ASSERT_NE(flip, std::wstring::npos) << run.output;
  EXPECT_TRUE(wcstoul(run.output.c_str() + music + 7, nullptr, 16) & WS_DISABLED) << run.output;
  EXPECT_FALSE(wcstoul(run.output.c_str() + flip + 7, nullptr, 16) & WS_DISABLED) << run.output;
  EXPECT_NE(run.output.find(IsJapaneseSystem() ? L"msgbox text: 表紙と裏表紙には追加できません。"
                                                : L"msgbox text: Open the spread page you want to add an image."),
            std::wstring::npos)
      << run.output;
  EXPECT_NE(run.output.find(L"exit "), std::wstring::npos) << run.output;
  CBook after;
  ASSERT_EQ(LoadBookData(&after, folder, nullptr, FALSE), 1);
  EXPECT_TRUE(after.m_arrAddFiles.empty() && after.m_arrClipArts.empty() && after.m_arrLinks.empty() &&
              after.m_arrShapes.empty());
}

}  // namespace

namespace {

// The editor run as the user runs it on a fixture book, driven by bwdriver:
// Book Settings, then `steps` played with real clicks and keys on the
// chooser and the dialog it opens, each step waiting for the dialog or the
// state it needs; then the editor is closed, which saves the book.
class BookSettingsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProfileRegistryKey(L"Brambleworx", booktest::EditorTitleHere());
    for (const wchar_t* key : {L"left", L"top", L"right", L"bottom"}) WriteProfileIntEx(L"rect", key, 0, false);
    folder = booktest::WriteBookFolder(dir / L"00000003", 3, false);
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(LoadBookData(&before, folder, nullptr, FALSE), 1);
  }
  // A screenshot's full path, by language.
  std::wstring Shot(const std::wstring& name) {
    wchar_t full[MAX_PATH] = {};
    std::wstring shots = bwtest::ScreenshotDir();
    if (GetFullPathNameW(shots.c_str(), MAX_PATH, full, nullptr)) shots = full;
    CreateFolderPath(shots);
    return bwtest::Quoted(JoinPath(shots, name + (IsJapaneseSystem() ? L"_ja" : L"_en") + L".png"));
  }
  // `choice` is the chooser's button; `steps` play the dialog it opens.
  ::testing::AssertionResult Run(int choice, const std::wstring& steps, const std::wstring& chooserShot) {
    const std::wstring frame = L" wait-window class:PagewrightFrame 15000";
    run = bwtest::RunDriver(L"start \"\\\"" + bwtest::BinFile(L"Pagewright.bin") + L"\\\" \\\"" + folder + L"\\\"\"" +
                                frame + kBookShown + L" copy-folder " + bwtest::Quoted(folder) + L" " +
                                bwtest::Quoted(dir / L"start") + L" command 413 wait-dialog " +
                                std::to_wstring(choice) + L" 10000 screenshot " + Shot(chooserShot) + L" click " +
                                std::to_wstring(choice) + L" wait-gone " + steps + frame +
                                L" post 256 27 0 wait-exit 15000",
                            60000);
    if (run.exitCode != 0) return ::testing::AssertionFailure() << run.output;
    if (LoadBookData(&after, folder, nullptr, FALSE) != 1) return ::testing::AssertionFailure() << "unreadable book";
    return ::testing::AssertionSuccess();
  }
  static std::wstring N(int n) { return L" " + std::to_wstring(n) + L" "; }

  bwtest::TempDir dir;
  std::wstring folder;
  CBook before, after;
  bwtest::DriverRun run;
};

TEST_F(BookSettingsRunTest, PaperColorIsStoredInTheBook) {
  ASSERT_NE(before.m_profile.U16(3890), 1);
  // The second paper type from its drop-down list, then the third paper.
  ASSERT_TRUE(Run(IDC_SETTINGS_PAPER,
      L"wait-dialog" + N(IDC_PAPER_LIST) + L"click" + N(IDC_PAPER_TYPE) + L"key 36 key 40 key 13 item" +
          N(IDC_PAPER_TYPE) + L"wait-result 0x147 0 0 1 wait-dialog" + N(IDC_PAPER_LIST) + L"click-item" +
          N(IDC_PAPER_LIST) + L"2 item" + N(IDC_PAPER_LIST) + L"wait-result 0x188 0 0 2 wait-dialog" +
          N(IDC_PAPER_LIST) + L"screenshot " + Shot(L"run_paper") + L" click 1 wait-gone",
      L"run_chooser"));
  EXPECT_EQ(after.m_profile.U16(3890), 1) << run.output;
  EXPECT_EQ(after.m_profile.U16(3892), 2) << run.output;
  EXPECT_EQ(GetProfileIntEx(L"proto", L"papertype", -1, false), 1);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"papernum", -1, false), 2);
}

TEST_F(BookSettingsRunTest, APredefinedPageLayoutReflowsTheSpreads) {
  const _LAYOUTGROUP& four = GetLayoutGroups()[3];
  ASSERT_GE(four.layouts, 2);
  ASSERT_FALSE(before.m_arrSpreadPages.empty());
  ASSERT_NE(before.m_arrSpreadPages[0]->m_arrFrames.size(), 4u);
  // Predefined; the group of four frames, its second layout.
  ASSERT_TRUE(Run(IDC_SETTINGS_LAYOUT,
      L"wait-dialog" + N(IDC_LAYOUT_CUSTOM) + L"click" + N(IDC_LAYOUT_DEFAULT) + L"click 1 wait-gone wait-dialog" +
          N(IDC_LAYOUT_GROUP) + L"click" + N(IDC_LAYOUT_GROUP) + L"key 36 key 40 3 key 13 item" + N(IDC_LAYOUT_GROUP) +
          L"wait-result 0x147 0 0 3 wait-dialog" + N(IDC_LAYOUT_GROUP) + L"click-item" + N(IDC_LAYOUT_LIST) +
          L"1 item" + N(IDC_LAYOUT_LIST) + L"wait-result 0x188 0 0 1 wait-dialog" + N(IDC_LAYOUT_GROUP) +
          L"screenshot " + Shot(L"run_layout") + L" click 1 wait-gone wait-window class:PagewrightFrame screenshot " +
          Shot(L"run_layout_book"),
      L"run_chooser_layout"));
  EXPECT_EQ(after.m_profile.LayoutGroup(), 3) << run.output;
  EXPECT_EQ(after.m_profile.LayoutSlot(), 1);
  ASSERT_FALSE(after.m_arrSpreadPages.empty());
  ASSERT_EQ(after.m_arrSpreadPages[0]->m_arrFrames.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(after.m_arrSpreadPages[0]->m_arrFrames[size_t(i)]->m_position.photo, four.slots[1].areas[i].photo);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"layouttype", -1, false), 3);
}

TEST_F(BookSettingsRunTest, BookCoverCancelLeavesTheFolderAsItWas) {
  // A book with its own front cover and a title.
  CImg cover;
  ASSERT_TRUE(cover.Create(120, 160, 24) && FillImage(&cover, 120, 160, RGB(200, 40, 40)) &&
              cover.SaveAsJpeg(JoinPath(folder, L"frontcover.jpg")));
  before.m_profile.SetTitle(u"Summer by the sea");
  ASSERT_EQ(SaveBookData(folder, &before), 1);
  // The title shown in its edit; more typed, the title and the author shown,
  // then Cancel; the folder copied at once, before closing the editor saves
  // the book.
  ASSERT_TRUE(Run(IDC_SETTINGS_COVER,
      L"wait-dialog" + N(IDC_COVER_TITLE) + L"item" + N(IDC_COVER_TITLE) + L"text wait-dialog" + N(IDC_COVER_TITLE) +
          L"screenshot " + Shot(L"run_cover") + L" click" + N(IDC_COVER_TITLE) + L"type Changed click" +
          N(IDC_COVER_SHOW_TITLE) + L"click" + N(IDC_COVER_SHOW_AUTHOR) + L"click 2 wait-gone copy-folder " +
          bwtest::Quoted(folder) + L" " + bwtest::Quoted(dir / L"cancelled"),
      L"run_chooser_cover"));
  EXPECT_NE(run.output.find(L"Summer by the sea"), std::wstring::npos) << run.output;
  const auto start = bwtest::FolderTree(dir / L"start");
  ASSERT_EQ(start.count(L"frontcover.jpg"), 1u);
  EXPECT_TRUE(start == bwtest::FolderTree(dir / L"cancelled"));
  EXPECT_EQ(after.m_profile.Title(), u"Summer by the sea");
}

TEST_F(BookSettingsRunTest, SpreadSizeOkSavesTheNewBookDefaults) {
  WriteProfileIntEx(L"proto", L"width", 0, false);
  WriteProfileIntEx(L"proto", L"height", 0, false);
  ASSERT_TRUE(Run(IDC_SETTINGS_SPREAD_SIZE,
      L"wait-dialog" + N(IDC_SIZE_WIDTH) + L"click" + N(IDC_SIZE_WIDTH) + L"key 35 key 8 6 type 1100 key 9 item" +
          N(IDC_SIZE_WIDTH) + L"wait-result 0x0E 0 0 4 wait-dialog" + N(IDC_SIZE_WIDTH) + L"screenshot " +
          Shot(L"run_spread_size") + L" click 1 wait-gone",
      L"run_chooser_size"));
  EXPECT_EQ(after.m_profile.PageWidth(), 550) << run.output;
  EXPECT_EQ(GetProfileIntEx(L"proto", L"width", -1, false), 550);
  EXPECT_EQ(GetProfileIntEx(L"proto", L"height", -1, false), after.m_profile.PageHeight());
}

}  // namespace
