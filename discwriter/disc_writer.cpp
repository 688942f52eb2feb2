#include "discwriter/disc_writer.h"

#include <shlobj.h>

#include <memory>

#include "discwriter/com_ref.h"
#include "discwriter/disc_dialogs.h"
#include "discwriter/disc_interfaces.h"
#include "discwriter/progress_sinks.h"
#include "foundation/messages.h"
#include "foundation/ui/progress_dlg.h"
#include "foundation/ui/wait_dlg.h"
#include "resources/discwriter_ids.h"

namespace {

constexpr wchar_t kClientName[] = L"Brambleworx Imapi2 Writer";
// A drive that reports "becoming ready" is asked again once a second, 15 times.
constexpr int kReadyRetries = 15;
constexpr DWORD kReadyWaitMilliseconds = 1000;

int ResultCode(HRESULT hr) { return SUCCEEDED(hr) ? kDiscWritten : int(hr); }

// Releases a sink (connected or not) on every way out.
struct SinkRelease {
  void operator()(CMyDataWriter2Event* sink) const {
    sink->Disconnect();
    sink->Release();
  }
};

}  // namespace

int RunDiscWriter(const std::wstring& folder) {
  // The folder is checked before anything touches a drive: a missing folder
  // must not close the tray or ask for a blank medium first.
  if (folder.empty()) return int(HRESULT_FROM_WIN32(ERROR_BAD_ARGUMENTS));
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return int(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  }
  // No message filter is registered, so OLE never shows its "server busy"
  // or "not responding" dialogs.
  if (FAILED(OleInitialize(nullptr))) return kDiscCancelled;
  int result;
  if (HMODULE imapi2 = LoadLibraryW(L"imapi2.dll")) {
    FreeLibrary(imapi2);
    result = BurnFolderImapi2(folder);
  } else {
    result = BurnFolderImapi1(folder);
  }
  OleUninitialize();
  return result;
}

HRESULT OpenRecorderByIndex(LONG index, IDiscRecorder2** recorder) {
  *recorder = nullptr;
  ComRef<IDiscMaster2> master;
  HRESULT hr = CoCreateInstance(CLSID_MsftDiscMaster2, nullptr, CLSCTX_ALL, IID_IDiscMaster2, master.OutVoid());
  if (FAILED(hr)) return hr;
  Bstr id;
  if (FAILED(hr = master->get_Item(index, id.Out()))) return hr;
  ComRef<IDiscRecorder2> opened;
  hr = CoCreateInstance(CLSID_MsftDiscRecorder2, nullptr, CLSCTX_ALL, IID_IDiscRecorder2, opened.OutVoid());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = opened->InitializeDiscRecorder(id.get()))) return hr;
  *recorder = opened.get();
  (*recorder)->AddRef();
  return S_OK;
}

HRESULT ListRecorders(std::vector<std::wstring>& list) {
  list.clear();
  ComRef<IDiscMaster2> master;
  HRESULT hr = CoCreateInstance(CLSID_MsftDiscMaster2, nullptr, CLSCTX_ALL, IID_IDiscMaster2, master.OutVoid());
  if (FAILED(hr)) return hr;
  LONG count = 0;
  if (FAILED(hr = master->get_Count(&count))) return hr;
  for (LONG i = 0; i < count; ++i) {
    ComRef<IDiscRecorder2> recorder;
    if (FAILED(hr = OpenRecorderByIndex(i, recorder.Out()))) return hr;
    Bstr vendor, product;
    if (FAILED(hr = recorder->get_VendorId(vendor.Out()))) return hr;
    if (FAILED(hr = recorder->get_ProductId(product.Out()))) return hr;
    list.push_back(FormatText(L"Recorder %d: %s %s", int(i), vendor.Text().c_str(), product.Text().c_str()));
  }
  return S_OK;
}

int BurnFolderImapi2(const std::wstring& folder) {
  std::vector<std::wstring> recorders;
  HRESULT hr = ListRecorders(recorders);
  if (FAILED(hr)) return int(hr);
  int index = 0;
  if (recorders.size() > 1) {
    // Without a main window the choice is a top-level window of its own.
    CSelectDriveDlg choice(&index, &recorders);
    if (choice.DoModal(nullptr) != IDOK) return kDiscCancelled;
  }
  // Nothing can be written without a recorder; saying "written" here would
  // report success for a disc that was never made.
  if (recorders.empty()) return kDiscNoRecorder;
  for (;;) {
    int result = WriteDiscImapi2(index, folder);
    if (result != kDiscNotBlank) return result;
    std::wstring prompt = LoadStringPair(IDS_INSERT_BLANK_MEDIA_JA, IDS_INSERT_BLANK_MEDIA_EN);
    if (ShowMessageBox(nullptr, prompt, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return kDiscNotBlank;
  }
}

int WriteDiscImapi2(int index, const std::wstring& folder) {
  ComRef<IDiscFormat2Data> format;
  HRESULT hr =
      CoCreateInstance(CLSID_MsftDiscFormat2Data, nullptr, CLSCTX_ALL, IID_IDiscFormat2Data, format.OutVoid());
  if (FAILED(hr)) return int(hr);
  ComRef<IDiscRecorder2> recorder;
  if (FAILED(hr = OpenRecorderByIndex(index, recorder.Out()))) return int(hr);
  if (FAILED(hr = recorder->CloseTray())) return int(hr);
  if (FAILED(hr = format->put_Recorder(recorder.get()))) return int(hr);
  Bstr client(kClientName);
  if (FAILED(hr = format->put_ClientName(client.get()))) return int(hr);
  // Only whether the recorder answers counts; the list itself is not needed.
  SAFEARRAY* mediaTypes = nullptr;
  hr = format->get_SupportedMediaTypes(&mediaTypes);
  if (mediaTypes) SafeArrayDestroy(mediaTypes);
  if (FAILED(hr)) return int(hr);

  LONG previousSession = 0;
  hr = format->get_StartAddressOfPreviousSession(&previousSession);
  for (int i = 0; hr == E_IMAPI_RECORDER_MEDIA_BECOMING_READY && i < kReadyRetries; ++i) {
    Sleep(kReadyWaitMilliseconds);
    hr = format->get_StartAddressOfPreviousSession(&previousSession);
  }
  if (FAILED(hr)) return kDiscNotBlank;
  // Nothing on the medium yet: this session closes it.
  if (previousSession == -1 && FAILED(hr = format->put_ForceMediaToBeClosed(VARIANT_TRUE))) return int(hr);
  VARIANT_BOOL blank = VARIANT_FALSE;
  if (FAILED(hr = format->get_MediaHeuristicallyBlank(&blank))) return int(hr);
  if (blank == VARIANT_FALSE) return kDiscNotBlank;

  IMAPI_MEDIA_PHYSICAL_TYPE media = IMAPI_MEDIA_TYPE_UNKNOWN;
  if (FAILED(hr = format->get_CurrentPhysicalMediaType(&media))) return int(hr);
  ComRef<IFileSystemImage> image;
  hr = CoCreateInstance(CLSID_MsftFileSystemImage, nullptr, CLSCTX_ALL, IID_IFileSystemImage, image.OutVoid());
  if (FAILED(hr)) return int(hr);
  bool cd = media == IMAPI_MEDIA_TYPE_CDR || media == IMAPI_MEDIA_TYPE_CDRW;
  FsiFileSystems systems = cd ? FsiFileSystems(FsiFileSystemISO9660 | FsiFileSystemJoliet) : FsiFileSystemUDF;
  if (FAILED(hr = image->put_FileSystemsToCreate(systems))) return int(hr);
  LONG freeSectors = 0;
  if (FAILED(hr = format->get_FreeSectorsOnMedia(&freeSectors))) return int(hr);
  if (FAILED(hr = image->put_FreeMediaBlocks(freeSectors))) return int(hr);

  ComRef<IFsiDirectoryItem> root;
  if (FAILED(hr = image->get_Root(root.Out()))) return int(hr);
  {
    CWaitDlg wait;
    // The folder's contents go to the disc's root, not the folder itself.
    Bstr source(folder);
    hr = root->AddTree(source.get(), VARIANT_FALSE);
  }
  if (FAILED(hr)) return int(hr);

  ComRef<IFileSystemImageResult> result;
  if (FAILED(hr = image->CreateResultImage(result.Out()))) return int(hr);
  ComRef<IStream> stream;
  if (FAILED(hr = result->get_ImageStream(stream.Out()))) return int(hr);

  {
    CProgressDlg progress;
    std::unique_ptr<CMyDataWriter2Event, SinkRelease> sink(new CMyDataWriter2Event(&progress));
    if (FAILED(hr = sink->Connect(format.get()))) return int(hr);
    // On failure the medium stays in the drive, as it is.
    if (FAILED(hr = format->Write(stream.get()))) return int(hr);
  }
  // The data is on the disc. What follows only hands the drive back; its
  // status read and the eject change nothing about the written disc.
  IMAPI_MEDIA_WRITE_PROTECT_STATE protection = IMAPI_MEDIA_WRITE_PROTECT_STATE(0);
  format->get_WriteProtectStatus(&protection);
  hr = format->put_Recorder(nullptr);
  recorder->EjectMedia();
  return ResultCode(hr);
}

HRESULT GetFolderStorage(const std::wstring& folder, IStorage** storage) {
  *storage = nullptr;
  ComRef<IShellFolder> desktop;
  HRESULT hr = SHGetDesktopFolder(desktop.Out());
  if (FAILED(hr)) return hr;
  std::wstring name = folder;  // ParseDisplayName takes a writable string
  PIDLIST_RELATIVE pidl = nullptr;
  hr = desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &pidl, nullptr);
  if (FAILED(hr)) return hr;
  hr = desktop->BindToStorage(pidl, nullptr, IID_IStorage, reinterpret_cast<void**>(storage));
  CoTaskMemFree(pidl);
  if (SUCCEEDED(hr) && !*storage) hr = E_POINTER;
  return hr;
}

int BurnFolderImapi1(const std::wstring& folder) {
  ComRef<IDiscMaster> master;
  HRESULT hr = CoCreateInstance(CLSID_MSDiscMasterObj, nullptr, CLSCTX_ALL, IID_IDiscMaster, master.OutVoid());
  if (FAILED(hr)) return int(hr);
  if (FAILED(hr = master->Open())) return int(hr);

  ComRef<IJolietDiscMaster> joliet;
  ComRef<IDiscMasterProgressEvents> sink;
  sink.Attach(new DXSDiscMasterProgressEvents());
  UINT_PTR cookie = 0;
  bool advised = false;
  auto work = [&]() -> int {
    if (FAILED(hr = master->SetActiveDiscMasterFormat(IID_IJolietDiscMaster, joliet.OutVoid()))) return int(hr);
    if (FAILED(hr = master->ProgressAdvise(sink.get(), &cookie))) return int(hr);
    advised = true;

    ComRef<IEnumDiscRecorders> recorders;
    if (FAILED(hr = master->EnumDiscRecorders(recorders.Out()))) return int(hr);
    ComRef<IDiscRecorder> recorder;
    ULONG fetched = 0;
    hr = recorders->Next(1, recorder.Out(), &fetched);
    if (FAILED(hr)) return int(hr);
    if (hr != S_OK || fetched == 0 || !recorder) return kDiscNoRecorder;
    long type = 0;
    if (FAILED(hr = recorder->GetRecorderType(&type))) return int(hr);
    if (type != RECORDER_CDR && type != RECORDER_CDRW) return kDiscNoRecorder;
    if (FAILED(hr = master->SetActiveDiscRecorder(recorder.get()))) return int(hr);

    // Without the folder's storage, or with data that did not go into the
    // image, the recorder would burn an empty or partial disc and call it done.
    ComRef<IStorage> storage;
    if (FAILED(hr = GetFolderStorage(folder, storage.Out()))) return int(hr);
    if (FAILED(hr = joliet->AddData(storage.get(), 0))) return int(hr);
    return ResultCode(master->RecordDisc(FALSE, FALSE));
  };
  int result = work();
  if (advised) master->ProgressUnadvise(cookie);
  master->Close();
  return result;
}
