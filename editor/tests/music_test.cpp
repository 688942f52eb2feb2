// Background music through DirectShow. The test run's HOME holds an ALSA
// configuration whose default device is a null sink, so Wine renders sound
// and delivers the end of the stream without a sound card.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/tests/book_fixture.h"
#include "foundation/paths.h"
#include "framework/testing/gui_support.h"
#include "foundation/testing/test_support.h"

namespace {

using booktest::SilentWav;

struct MusicBook {
  bwtest::TempDir dir;
  booktest::ViewerHost host;
  CBookWnd book;
  MusicBook() {
    booktest::MakeBook(book, 3, false);
    book.m_strBookDir = dir.path();
    host.Open(200, 100);
    book.CreateIn(host.hwnd());
  }
};

}  // namespace

TEST(BackgroundMusic, LoopsUntilStopped) {
  MusicBook m;
  ASSERT_TRUE(bwtest::WriteBytes(m.dir / L"bgm", SilentWav(0.5)));
  ASSERT_EQ(m.book.PlayBgm(), 1);
  // Restarts are counted, not timed: a loaded machine plays late, not less.
  for (DWORD start = GetTickCount(); m.book.MusicStarts() < 3 && GetTickCount() - start < 15000;)
    bwtest::PumpMessagesFor(50);
  EXPECT_GE(m.book.MusicStarts(), 3) << "a 0.5 s file restarts when it ends";
  m.book.StopBgm();
  int starts = m.book.MusicStarts();
  bwtest::PumpMessagesFor(800);
  EXPECT_EQ(m.book.MusicStarts(), starts);
}

TEST(BackgroundMusic, MissingOrVanishedFileIsSilent) {
  bwtest::MessageRecorder messages;
  MusicBook m;
  EXPECT_EQ(m.book.PlayBgm(), 0);
  // The file goes while it plays: the restart fails and the music stops.
  ASSERT_TRUE(bwtest::WriteBytes(m.dir / L"bgm", SilentWav(0.3)));
  ASSERT_EQ(m.book.PlayBgm(), 1);
  bwtest::PumpMessagesFor(100);
  DeleteFileW((m.dir / L"bgm").c_str());
  bwtest::PumpMessagesFor(1200);
  EXPECT_EQ(m.book.MusicStarts(), 1);
  EXPECT_TRUE(messages.messages().empty());
}

TEST(BackgroundMusic, ViewerStartsItOnFirstPaintOnly) {
  bwtest::TempDir dir;
  // Long enough that no loaded machine sees it end and start again.
  ASSERT_TRUE(bwtest::WriteBytes(dir / L"bgm", SilentWav(30.0)));
  booktest::ViewerBook v;
  v.book->m_strBookDir = dir.path();
  ASSERT_TRUE(v.Open(3));
  EXPECT_EQ(v.book->MusicStarts(), 1);
  InvalidateRect(v.book->hwnd(), nullptr, TRUE);
  v.book->GoToSpread(1, FALSE);
  bwtest::PumpMessagesFor(200);
  EXPECT_EQ(v.book->MusicStarts(), 1);
  DestroyWindow(v.host.hwnd());
}
