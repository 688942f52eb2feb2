#include "bookmodel/page_render.h"

#include "bookmodel/book.h"
#include "foundation/img.h"

namespace {
const PaperKind kPaperKinds_[kPaperKinds] = {
    {30003, L"ソリッド", L"solid", 6, 64, 64},
    {30002, L"グラデーション", L"gradation", 6, 64, 64},
    {30000, L"和紙", L"paper", 6, 64, 64},
    {30001, L"カンバス", L"canvas", 6, 64, 64},
};
}  // namespace

const PaperKind& GetPaperKind(int type) { return kPaperKinds_[type >= 0 && type < kPaperKinds ? type : 0]; }

CImg* RenderPageImage(_RENDERINFO*, CBook*) { return nullptr; }
void DrawSpreadLayer(HDC, POINT, SIZE, _RENDERINFO*, CBook*) {}
void DrawCoverLayer(HDC, POINT, SIZE, _RENDERINFO*, CBook*) {}
bool ExportSpreadImages(CBook*, const std::wstring&) { return false; }
void CBook::DrawPaper(HDC, int, int) {}
