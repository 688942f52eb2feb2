// Test-only stand-in for the disc-mastering classes (disc master, recorder,
// data writer, file-system image; and the older interface's disc master). It writes no disc: it logs every call
// Discscribe makes, one line each, writes the "disc image" to a file and
// fails on demand. Its behaviour comes from the INI file named by the
// environment variable BW_FAKE_IMAPI2, section [fake]:
//   recorders=N            recorders the disc master lists (default 1)
//   media=N                physical media type (default 2, CD-R)
//   blank=0|1              what MediaHeuristicallyBlank answers (default 1)
//   previous_session=N     StartAddressOfPreviousSession (default -1)
//   becoming_ready=N       that many "becoming ready" answers first
//   fail_<Method>=0x...    the HRESULT the method fails with
//   pause_<Method>=ms      a pause inside the method (to look at windows)
//   log=path, image=path   where the call log and the image go
//   old_recorders=N        older interface: recorders listed (default 1)
//   old_recorder_type=N    older interface: their kind (default 1, CD-R)
// The image lists the tree given to AddTree: "D <path>" for folders and
// "F <path> <size>" followed by the bytes for files, paths relative to the
// image root, "/" between names.
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "discwriter/disc_interfaces.h"

namespace {

// Live objects of this DLL, class factories included: RefCounted raises it on construction and
// lowers it on destruction, and DllCanUnloadNow answers from it. A reference the caller forgets to
// release therefore keeps the DLL reported as in use.
LONG g_objects = 0;
// Shared by the whole process, not by one writer: a second FakeFormat goes on counting where the
// first stopped. The value -1 means "not read yet", since 0 already means that no such answers are
// left.
int g_becomingReadyLeft = -1;  // read from the configuration on first use

std::wstring ConfigPath() {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD n = GetEnvironmentVariableW(L"BW_FAKE_IMAPI2", path, DWORD(std::size(path)));
  // GetEnvironmentVariableW returns 0 for an unset variable and the needed size when the buffer is
  // too small, so both ends are tested before n is taken as the text length.
  return n && n < std::size(path) ? std::wstring(path, n) : std::wstring();
}

// Reads the INI file afresh on each call, so a test can change a setting between two calls of the
// program. Values longer than 1023 characters are cut to fit the buffer.
std::wstring ConfigText(const wchar_t* key, const wchar_t* fallback = L"") {
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(L"fake", key, fallback, value, DWORD(std::size(value)), ConfigPath().c_str());
  return value;
}

long ConfigNumber(const wchar_t* key, long fallback) {
  std::wstring text = ConfigText(key);
  // Base 0 accepts decimal and 0x notation. A minus sign works too: "-1" wraps to the largest
  // unsigned value and the cast to long brings back -1, as previous_session needs. The fallback
  // covers a missing or empty key; text that is no number gives 0.
  return text.empty() ? fallback : long(wcstoul(text.c_str(), nullptr, 0));
}

// Converts in two passes, first for the length and then for the bytes. The explicit source length
// keeps a terminating zero out of the result, and an empty string gives 0 bytes and an empty
// result.
std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Creates the file when it does not exist and adds to its end otherwise. Failures are silent, so a
// wrong path shows up as a missing file and not as a failed call.
void AppendToFile(const std::wstring& path, const std::string& bytes) {
  if (path.empty()) return;
  // The file is opened and closed for each call, so every line is in the file as soon as Log
  // returns; sharing for reading lets a test look at it meanwhile.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Without a log key the path is empty and AppendToFile drops the line. The tests see the order of
// calls through these lines, so moving a Log call before or after a Step changes what a failing
// run records.
void Log(const std::wstring& line) { AppendToFile(ConfigText(L"log"), Utf8(line) + "\n"); }

std::wstring Hex(HRESULT hr) {
  wchar_t text[16];
  wsprintfW(text, L"0x%08X", unsigned(hr));
  return text;
}

// The configured failure of a method (logged), or S_OK; waits first when a
// pause is configured.
HRESULT Step(const wchar_t* method) {
  // The key is built from the method name, for example pause_Write=500 for half a second. The
  // pause comes before the failure is looked up, so a method can be both slow and failing.
  if (long pause = ConfigNumber((std::wstring(L"pause_") + method).c_str(), 0)) Sleep(DWORD(pause));
  std::wstring fail = ConfigText((std::wstring(L"fail_") + method).c_str());
  if (fail.empty()) return S_OK;
  // wcstoul and not wcstol: a failure code such as 0x80004005 is above the largest signed long,
  // and wcstol would clamp it to 0x7FFFFFFF, which is a success code.
  HRESULT hr = HRESULT(wcstoul(fail.c_str(), nullptr, 0));
  // The line is written for any configured value, even a success code. Callers that test FAILED
  // then carry on, while those that return Step directly hand that code to the program.
  Log(std::wstring(method) + L" failed " + Hex(hr));
  return hr;
}

HRESULT Unexpected(const char* method) {
  Log(L"unexpected call " + std::wstring(method, method + strlen(method)));
  return E_NOTIMPL;
}

// Defines a whole method from its name and parameter types. Each interface method needs an
// override or the class stays abstract; "override" makes the compiler reject a signature that
// differs from the interface. To imitate a further method, replace its UNEXPECTED line with a real
// body.
#define UNEXPECTED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return Unexpected(#name); }

// The reference count of every object of the stand-in.
template <class I>
class RefCounted : public I {
 public:
  RefCounted() { InterlockedIncrement(&g_objects); }
  // Virtual because Release deletes through this base: the destructors of FakeFormat, FakeImage
  // and FakeOldMaster must run to give back the references they hold.
  virtual ~RefCounted() { InterlockedDecrement(&g_objects); }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local variable since refs_ no longer exists after the delete.
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return ULONG(n);
  }

 private:
  // Starts at 1, so whoever calls new owns the first reference. Code that hands a new object
  // straight out passes that reference on and needs no AddRef; code that also keeps the pointer
  // needs a second one.
  LONG refs_ = 1;
};

// IUnknown and the IDispatch slots of a dual interface.
template <class I>
class Dispatch : public RefCounted<I> {
 public:
  // Answers IUnknown and IDispatch itself and leaves the other ids to Find of the derived class.
  // Find returns a void pointer, so it must already have cast to the exact interface asked for;
  // with several bases, as in FakeFormat, the address differs from one interface to another.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *object = static_cast<I*>(this);
    } else {
      *object = Find(riid);
    }
    if (!*object) return E_NOINTERFACE;
    // The caller gets its own reference, taken only once an interface was found. "this->" is
    // needed because AddRef comes from a base that depends on the template parameter.
    this->AddRef();
    return S_OK;
  }
  // Zero tells the caller that there is no type information, so a GetTypeInfo call after it is
  // logged as unexpected.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  UNEXPECTED(GetTypeInfo, UINT, LCID, ITypeInfo**)
  UNEXPECTED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
  UNEXPECTED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)

 protected:
  // The object for an interface id beyond IUnknown and IDispatch, or null.
  virtual void* Find(REFIID riid) = 0;
};

// Makes a string the receiver has to free with SysFreeString. The length is passed along, so the
// text need not end at the first zero character.
BSTR Text(const std::wstring& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// ---- Disc master and recorders ----------------------------------------------

class FakeDiscMaster : public Dispatch<IDiscMaster2> {
 protected:
  void* Find(REFIID riid) override { return IsEqualIID(riid, IID_IDiscMaster2) ? static_cast<IDiscMaster2*>(this) : nullptr; }

 public:
  UNEXPECTED(get__NewEnum, IEnumVARIANT**)
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, BSTR* value) override {
    if (HRESULT hr = Step(L"get_Item"); FAILED(hr)) return hr;
    // Indexes start at 0 and are checked against the same setting get_Count reports. With
    // recorders=2, 0 and 1 give "fake-recorder-0" and "fake-recorder-1", while 2 and -1 are
    // refused.
    if (index < 0 || index >= ConfigNumber(L"recorders", 1)) return E_INVALIDARG;
    *value = Text(L"fake-recorder-" + std::to_wstring(index));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Count(LONG* value) override {
    if (HRESULT hr = Step(L"get_Count"); FAILED(hr)) return hr;
    *value = ConfigNumber(L"recorders", 1);
    return S_OK;
  }
  UNEXPECTED(get_IsSupportedEnvironment, VARIANT_BOOL*)
};

// A recorder is nothing but the id it was initialised with. The id appears in the log lines of the
// tray methods and of FakeFormat, which is how a test tells which of several recorders was used.
class FakeRecorder : public Dispatch<IDiscRecorder2> {
 protected:
  void* Find(REFIID riid) override { return IsEqualIID(riid, IID_IDiscRecorder2) ? static_cast<IDiscRecorder2*>(this) : nullptr; }

 public:
  const std::wstring& Id() const { return id_; }

  HRESULT STDMETHODCALLTYPE EjectMedia() override {
    // Logged before Step, so a call that is made to fail still shows up, followed by the "failed"
    // line.
    Log(L"EjectMedia " + id_);
    return Step(L"EjectMedia");
  }
  HRESULT STDMETHODCALLTYPE CloseTray() override {
    Log(L"CloseTray " + id_);
    return Step(L"CloseTray");
  }
  UNEXPECTED(AcquireExclusiveAccess, VARIANT_BOOL, BSTR)
  UNEXPECTED(ReleaseExclusiveAccess)
  UNEXPECTED(DisableMcn)
  UNEXPECTED(EnableMcn)
  HRESULT STDMETHODCALLTYPE InitializeDiscRecorder(BSTR id) override {
    // A configured failure returns before the id is stored, so the recorder keeps the id it had,
    // empty for a new one.
    if (HRESULT hr = Step(L"InitializeDiscRecorder"); FAILED(hr)) return hr;
    // A null BSTR stands for an empty string, but std::wstring cannot be assigned from a null
    // pointer.
    id_ = id ? id : L"";
    return S_OK;
  }
  UNEXPECTED(get_ActiveDiscRecorder, BSTR*)
  HRESULT STDMETHODCALLTYPE get_VendorId(BSTR* value) override {
    *value = Text(L"BWFAKE");
    return Step(L"get_VendorId");
  }
  // Takes the part after the last hyphen: "fake-recorder-1" becomes "Writer 1". Without a hyphen
  // rfind gives npos, npos + 1 wraps to 0 and the whole id is used.
  HRESULT STDMETHODCALLTYPE get_ProductId(BSTR* value) override {
    *value = Text(L"Writer " + id_.substr(id_.rfind(L'-') + 1));
    return Step(L"get_ProductId");
  }
  UNEXPECTED(get_ProductRevision, BSTR*)
  UNEXPECTED(get_VolumeName, BSTR*)
  UNEXPECTED(get_VolumePathNames, SAFEARRAY**)
  UNEXPECTED(get_DeviceCanLoadMedia, VARIANT_BOOL*)
  UNEXPECTED(get_LegacyDeviceNumber, LONG*)
  UNEXPECTED(get_SupportedFeaturePages, SAFEARRAY**)
  UNEXPECTED(get_CurrentFeaturePages, SAFEARRAY**)
  UNEXPECTED(get_SupportedProfiles, SAFEARRAY**)
  UNEXPECTED(get_CurrentProfiles, SAFEARRAY**)
  UNEXPECTED(get_SupportedModePages, SAFEARRAY**)
  UNEXPECTED(get_ExclusiveAccessOwner, BSTR*)

 private:
  std::wstring id_;
};

// ---- Progress arguments ---------------------------------------------------------

class FakeEventArgs : public Dispatch<IDiscFormat2DataEventArgs> {
 protected:
  void* Find(REFIID riid) override {
    // IDiscFormat2DataEventArgs derives from IWriteEngine2EventArgs, so the same pointer serves
    // both ids.
    return IsEqualIID(riid, IID_IDiscFormat2DataEventArgs) || IsEqualIID(riid, IID_IWriteEngine2EventArgs)
               ? static_cast<IDiscFormat2DataEventArgs*>(this)
               : nullptr;
  }

 public:
  FakeEventArgs(LONG sectors, LONG written) : sectors_(sectors), written_(written) {}
  // Counts the calls of the getters below. A sink that accepts the event without looking at the
  // numbers shows as "reads 0" in the log.
  int reads = 0;

// Makes a getter that counts itself and answers v, which is evaluated at the time of the call and
// may name a member.
#define VALUE(name, v)                                   \
  HRESULT STDMETHODCALLTYPE name(LONG* value) override { \
    ++reads;                                             \
    *value = (v);                                        \
    return S_OK;                                         \
  }
  // The fixed values agree with each other: 512 used and 512 free make the 1024 of the buffer, and
  // 1 elapsed and 1 remaining make the total of 2. Only the sector count and the two last
  // addresses differ between events.
  VALUE(get_StartLba, 0)
  VALUE(get_SectorCount, sectors_)
  VALUE(get_LastReadLba, written_)
  VALUE(get_LastWrittenLba, written_)
  VALUE(get_TotalSystemBuffer, 1024)
  VALUE(get_UsedSystemBuffer, 512)
  VALUE(get_FreeSystemBuffer, 512)
  VALUE(get_ElapsedTime, 1)
  VALUE(get_RemainingTime, 1)
  VALUE(get_TotalTime, 2)
#undef VALUE
  HRESULT STDMETHODCALLTYPE get_CurrentAction(IMAPI_FORMAT2_DATA_WRITE_ACTION* value) override {
    ++reads;
    *value = IMAPI_FORMAT2_DATA_WRITE_ACTION_WRITING_DATA;
    return S_OK;
  }

 private:
  LONG sectors_, written_;
};

// ---- Data writer ---------------------------------------------------------------

class FakeFormat : public Dispatch<IDiscFormat2Data>, public IConnectionPointContainer, public IConnectionPoint {
 protected:
  void* Find(REFIID riid) override {
    // The casts matter here: each of the three bases has its own method table, and a pointer to
    // the wrong one would make the caller run a different method.
    if (IsEqualIID(riid, IID_IDiscFormat2Data) || IsEqualIID(riid, IID_IDiscFormat2)) return static_cast<IDiscFormat2Data*>(this);
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
  }

 public:
  // Gives back what put_Recorder and Advise kept, for a caller that releases the writer without
  // detaching the recorder or the sink first.
  ~FakeFormat() override {
    if (recorder_) recorder_->Release();
    if (sink_) sink_->Release();
  }
  // The connection point interfaces bring IUnknown slots of their own. These three overrides fill
  // the slots of all bases, so that every interface of the object shares one reference count and
  // one answer to QueryInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return Dispatch<IDiscFormat2Data>::QueryInterface(riid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Dispatch<IDiscFormat2Data>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Dispatch<IDiscFormat2Data>::Release(); }

  // IConnectionPointContainer: only the data writer's events.
  UNEXPECTED(EnumConnectionPoints, IEnumConnectionPoints**)
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!IsEqualIID(riid, IID_DDiscFormat2DataEvents)) {
      Log(L"FindConnectionPoint for another interface");
      *point = nullptr;
      return CONNECT_E_NOCONNECTION;
    }
    *point = static_cast<IConnectionPoint*>(this);
    // The connection point is this same object, so the pointer handed out counts as a further
    // reference to the writer and keeps it alive until released.
    AddRef();
    return S_OK;
  }
  // IConnectionPoint
  UNEXPECTED(GetConnectionInterface, IID*)
  UNEXPECTED(GetConnectionPointContainer, IConnectionPointContainer**)
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (HRESULT hr = Step(L"Advise"); FAILED(hr)) return hr;
    // One sink at a time; the caller must call Unadvise before it can connect another.
    if (sink_) return CONNECT_E_ADVISELIMIT;
    IDispatch* events = nullptr;
    // Asks for the event interface and not just IDispatch, so a sink that does not answer to this
    // id is found out when connecting. The events arrive through Invoke, hence the IDispatch
    // pointer.
    if (FAILED(sink->QueryInterface(IID_DDiscFormat2DataEvents, reinterpret_cast<void**>(&events)))) {
      Log(L"Advise: the sink lacks DDiscFormat2DataEvents");
      return CONNECT_E_CANNOTCONNECT;
    }
    // QueryInterface already added the reference that sink_ now holds, so no AddRef follows. The
    // cookie set next is the one value Unadvise accepts.
    sink_ = events;
    *cookie = 7;
    Log(L"Advise");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    Log(L"Unadvise " + std::to_wstring(cookie));
    // A wrong cookie or a second Unadvise is refused, but the line above has already logged it
    // with the number given.
    if (cookie != 7 || !sink_) return CONNECT_E_NOCONNECTION;
    sink_->Release();
    // Clearing the pointer allows a new Advise, stops further updates from Write and keeps the
    // destructor from releasing the sink twice.
    sink_ = nullptr;
    return S_OK;
  }
  UNEXPECTED(EnumConnections, IEnumConnections**)

  // IDiscFormat2
  UNEXPECTED(IsRecorderSupported, IDiscRecorder2*, VARIANT_BOOL*)
  UNEXPECTED(IsCurrentMediaSupported, IDiscRecorder2*, VARIANT_BOOL*)
  UNEXPECTED(get_MediaPhysicallyBlank, VARIANT_BOOL*)
  HRESULT STDMETHODCALLTYPE get_MediaHeuristicallyBlank(VARIANT_BOOL* value) override {
    if (HRESULT hr = Step(L"get_MediaHeuristicallyBlank"); FAILED(hr)) return hr;
    *value = ConfigNumber(L"blank", 1) ? VARIANT_TRUE : VARIANT_FALSE;
    Log(std::wstring(L"MediaHeuristicallyBlank ") + (*value ? L"true" : L"false"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SupportedMediaTypes(SAFEARRAY** value) override {
    if (HRESULT hr = Step(L"get_SupportedMediaTypes"); FAILED(hr)) return hr;
    *value = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    // Fills the array with two VARIANTs of type VT_I4: element 0 holds 2 and element 1 holds 3.
    // SafeArrayPutElement copies the VARIANT, so the local one can be reused, and an integer needs
    // no clearing.
    for (LONG i = 0; i < 2; ++i) {
      VARIANT v;
      VariantInit(&v);
      V_VT(&v) = VT_I4;
      V_I4(&v) = i + 2;
      SafeArrayPutElement(*value, &i, &v);
    }
    Log(L"SupportedMediaTypes");
    return S_OK;
  }

  // IDiscFormat2Data
  HRESULT STDMETHODCALLTYPE put_Recorder(IDiscRecorder2* value) override {
    // The cast requires a recorder made by this DLL; Id is not part of IDiscRecorder2, so an
    // object of another implementation must not be passed. Null detaches the current recorder and
    // is logged as "none".
    Log(L"put_Recorder " + (value ? static_cast<FakeRecorder*>(value)->Id() : std::wstring(L"none")));
    // Detaching has a key of its own, so fail_put_Recorder_none makes the cleanup fail while
    // setting the recorder still works. On failure the current recorder stays in place.
    if (HRESULT hr = Step(value ? L"put_Recorder" : L"put_Recorder_none"); FAILED(hr)) return hr;
    // AddRef comes before Release: if the same recorder is set again and the writer holds the last
    // reference, the other order would delete it before it is stored.
    if (value) value->AddRef();
    if (recorder_) recorder_->Release();
    recorder_ = value;
    return S_OK;
  }
  UNEXPECTED(get_Recorder, IDiscRecorder2**)
  UNEXPECTED(put_BufferUnderrunFreeDisabled, VARIANT_BOOL)
  UNEXPECTED(get_BufferUnderrunFreeDisabled, VARIANT_BOOL*)
  UNEXPECTED(put_PostgapAlreadyInImage, VARIANT_BOOL)
  UNEXPECTED(get_PostgapAlreadyInImage, VARIANT_BOOL*)
  UNEXPECTED(get_CurrentMediaStatus, IMAPI_FORMAT2_DATA_MEDIA_STATE*)
  HRESULT STDMETHODCALLTYPE get_WriteProtectStatus(IMAPI_MEDIA_WRITE_PROTECT_STATE* value) override {
    *value = IMAPI_MEDIA_WRITE_PROTECT_STATE(0);
    Log(L"WriteProtectStatus");
    return Step(L"get_WriteProtectStatus");
  }
  UNEXPECTED(get_TotalSectorsOnMedia, LONG*)
  HRESULT STDMETHODCALLTYPE get_FreeSectorsOnMedia(LONG* value) override {
    // The key is free_sectors, with 359846 when it is not set.
    if (HRESULT hr = Step(L"get_FreeSectorsOnMedia"); FAILED(hr)) return hr;
    *value = ConfigNumber(L"free_sectors", 359846);
    return S_OK;
  }
  UNEXPECTED(get_NextWritableAddress, LONG*)
  HRESULT STDMETHODCALLTYPE get_StartAddressOfPreviousSession(LONG* value) override {
    // Read on the first call in the process; later changes of becoming_ready have no effect once
    // the counter is 0 or more.
    if (g_becomingReadyLeft < 0) g_becomingReadyLeft = int(ConfigNumber(L"becoming_ready", 0));
    // With becoming_ready=2 the first two calls return the "becoming ready" error and the third
    // goes on to Step. A configured failure of this method thus appears only after the waiting
    // answers are used up.
    if (g_becomingReadyLeft > 0) {
      --g_becomingReadyLeft;
      Log(L"StartAddressOfPreviousSession becoming ready");
      return E_IMAPI_RECORDER_MEDIA_BECOMING_READY;
    }
    if (HRESULT hr = Step(L"get_StartAddressOfPreviousSession"); FAILED(hr)) return hr;
    *value = ConfigNumber(L"previous_session", -1);
    Log(L"StartAddressOfPreviousSession " + std::to_wstring(*value));
    return S_OK;
  }
  UNEXPECTED(get_LastWrittenAddressOfPreviousSession, LONG*)
  HRESULT STDMETHODCALLTYPE put_ForceMediaToBeClosed(VARIANT_BOOL value) override {
    Log(std::wstring(L"ForceMediaToBeClosed ") + (value ? L"true" : L"false"));
    return Step(L"put_ForceMediaToBeClosed");
  }
  UNEXPECTED(get_ForceMediaToBeClosed, VARIANT_BOOL*)
  UNEXPECTED(put_DisableConsumerDvdCompatibilityMode, VARIANT_BOOL)
  UNEXPECTED(get_DisableConsumerDvdCompatibilityMode, VARIANT_BOOL*)
  HRESULT STDMETHODCALLTYPE get_CurrentPhysicalMediaType(IMAPI_MEDIA_PHYSICAL_TYPE* value) override {
    // The number goes out as configured without a range check, so a test can also name a media
    // type the program does not know.
    if (HRESULT hr = Step(L"get_CurrentPhysicalMediaType"); FAILED(hr)) return hr;
    *value = IMAPI_MEDIA_PHYSICAL_TYPE(ConfigNumber(L"media", IMAPI_MEDIA_TYPE_CDR));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ClientName(BSTR value) override {
    Log(L"ClientName " + std::wstring(value ? value : L""));
    return Step(L"put_ClientName");
  }
  UNEXPECTED(get_ClientName, BSTR*)
  UNEXPECTED(get_RequestedWriteSpeed, LONG*)
  UNEXPECTED(get_RequestedRotationTypeIsPureCAV, VARIANT_BOOL*)
  UNEXPECTED(get_CurrentWriteSpeed, LONG*)
  UNEXPECTED(get_CurrentRotationTypeIsPureCAV, VARIANT_BOOL*)
  UNEXPECTED(get_SupportedWriteSpeeds, SAFEARRAY**)
  UNEXPECTED(get_SupportedWriteSpeedDescriptors, SAFEARRAY**)
  UNEXPECTED(put_ForceOverwrite, VARIANT_BOOL)
  UNEXPECTED(get_ForceOverwrite, VARIANT_BOOL*)
  UNEXPECTED(get_MultisessionInterfaces, SAFEARRAY**)
  HRESULT STDMETHODCALLTYPE Write(IStream* data) override {
    Log(L"Write " + (recorder_ ? static_cast<FakeRecorder*>(recorder_)->Id() : std::wstring(L"without recorder")));
    // Checked before the stream is read, so its position is unchanged after this error.
    if (!recorder_) return E_UNEXPECTED;
    std::string bytes;
    char buffer[65536];
    ULONG got = 0;
    while (SUCCEEDED(data->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
    // Progress as a drive reports it, then the failure if one is asked for.
    LONG sectors = LONG((bytes.size() + 2047) / 2048);
    // The sector count is rounded up: 5000 bytes give (5000 + 2047) / 2048 = 3 sectors. Integer
    // division then makes the four steps report 0, 1, 2 and 3 sectors written, so the last event
    // always reaches the total.
    for (int step = 1; step <= 4; ++step) {
      // Tested in each round because the sink may call Unadvise from inside its handler, which
      // sets sink_ to null.
      if (!sink_) break;
      auto* args = new FakeEventArgs(sectors, sectors * step / 4);
      VARIANT arguments[2];
      VariantInit(&arguments[0]);
      VariantInit(&arguments[1]);
      V_VT(&arguments[0]) = VT_DISPATCH;  // progress (arguments come last first)
      // Both pointers are lent for the duration of the call without an AddRef. The VARIANTs must
      // therefore not be cleared with VariantClear, which would release references they do not
      // own.
      V_DISPATCH(&arguments[0]) = args;
      V_VT(&arguments[1]) = VT_DISPATCH;  // the writer
      V_DISPATCH(&arguments[1]) = static_cast<IDiscFormat2Data*>(this);
      // Two positional arguments and no named ones.
      DISPPARAMS params = {arguments, nullptr, 2, 0};
      // The result is logged but does not stop the write; a handler that fails still gets the
      // remaining events.
      HRESULT hr = sink_->Invoke(DISPID_DDISCFORMAT2DATAEVENTS_UPDATE, IID_NULL, 0, DISPATCH_METHOD, &params,
                                 nullptr, nullptr, nullptr);
      Log(L"Update " + std::to_wstring(step) + L"/4 " + Hex(hr) + L" reads " + std::to_wstring(args->reads));
      // Drops the reference from new, after the log line has read the counter. A sink that took
      // its own reference can keep the object longer.
      args->Release();
      // Read directly and not through Step, so there is a pause_Update but no fail_Update. The
      // pause follows each event, which keeps a progress window at that stage.
      if (long pause = ConfigNumber(L"pause_Update", 0)) Sleep(DWORD(pause));
    }
    // Placed after the events, so a write that is made to fail has shown full progress first, and
    // before the file is touched, so an image from an earlier write stays as it was.
    if (HRESULT hr = Step(L"Write"); FAILED(hr)) return hr;
    std::wstring image = ConfigText(L"image");
    // AppendToFile adds to an existing file, so the old image has to go first or the new one would
    // follow it. Without an image key nothing is written and Write still succeeds.
    DeleteFileW(image.c_str());
    AppendToFile(image, bytes);
    return S_OK;
  }
  UNEXPECTED(CancelWrite)
  UNEXPECTED(SetWriteSpeed, LONG, VARIANT_BOOL)

 private:
  // Both pointers own a reference or are null.
  IDiscRecorder2* recorder_ = nullptr;
  IDispatch* sink_ = nullptr;
};

// ---- File-system image ------------------------------------------------------------

struct ImageState {
  std::wstring source;
  bool includeBase = false;
  bool added = false;
};

// Appends the contents of one folder to out and calls itself for each subfolder, so a folder's
// line comes before those of its contents. Prefix is empty or ends in "/". Entries keep the order
// in which the system lists them; nothing is sorted.
void AddEntries(const std::wstring& folder, const std::string& prefix, std::string& out) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that cannot be listed adds nothing, though its own "D" line may already have been
  // written by the caller.
  if (find == INVALID_HANDLE_VALUE) return;
  // The entries are collected first so that the search handle is closed before going deeper;
  // otherwise one handle would stay open for each level of the tree.
  std::vector<WIN32_FIND_DATAW> entries;
  do {
    // Following "." or ".." would list the same folder again or climb out of the tree, without
    // end.
    if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) entries.push_back(found);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const WIN32_FIND_DATAW& entry : entries) {
    std::wstring path = folder + L"\\" + entry.cFileName;
    std::string name = prefix + Utf8(entry.cFileName);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out += "D " + name + "\n";
      AddEntries(path, name + "/", out);
    } else {
      std::string bytes;
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      // A file that cannot be opened is not left out: it is listed with size 0 and no bytes.
      if (file != INVALID_HANDLE_VALUE) {
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
        CloseHandle(file);
      }
      // A file "a/b.txt" holding "abc" becomes "F a/b.txt 3", a newline, "abc" and a newline. The
      // size does not count the final newline, so a reader must go by the size and not by line
      // ends, as the bytes may contain newlines too.
      out += "F " + name + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    }
  }
}

class FakeResult : public Dispatch<IFileSystemImageResult> {
 protected:
  void* Find(REFIID riid) override {
    return IsEqualIID(riid, IID_IFileSystemImageResult) ? static_cast<IFileSystemImageResult*>(this) : nullptr;
  }

 public:
  // Takes over the finished listing; each get_ImageStream call then makes a separate stream with
  // its own copy, starting at the beginning.
  explicit FakeResult(std::string bytes) : bytes_(std::move(bytes)) {}
  HRESULT STDMETHODCALLTYPE get_ImageStream(IStream** value) override {
    if (HRESULT hr = Step(L"get_ImageStream"); FAILED(hr)) return hr;
    // The extra byte keeps the size above zero: GlobalAlloc with GMEM_MOVEABLE and size 0 returns
    // a discarded block that cannot be locked, and an image without entries has 0 bytes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes_.size() + 1);
    if (!memory) return E_OUTOFMEMORY;
    memcpy(GlobalLock(memory), bytes_.data(), bytes_.size());
    GlobalUnlock(memory);
    // TRUE hands the memory to the stream, which frees it on its last release.
    HRESULT hr = CreateStreamOnHGlobal(memory, TRUE, value);
    if (FAILED(hr)) return hr;
    ULARGE_INTEGER size;
    size.QuadPart = bytes_.size();
    // The stream takes its size from the memory block, which has the extra byte and may be rounded
    // up further. Setting the size makes reading end exactly after the last byte of the listing.
    return (*value)->SetSize(size);
  }
  UNEXPECTED(get_ProgressItems, IProgressItems**)
  UNEXPECTED(get_TotalBlocks, LONG*)
  UNEXPECTED(get_BlockSize, LONG*)
  UNEXPECTED(get_DiscId, BSTR*)

 private:
  std::string bytes_;
};

class FakeRoot : public Dispatch<IFsiDirectoryItem> {
 protected:
  void* Find(REFIID riid) override {
    return IsEqualIID(riid, IID_IFsiDirectoryItem) || IsEqualIID(riid, IID_IFsiItem) ? static_cast<IFsiDirectoryItem*>(this)
                                                                                       : nullptr;
  }

 public:
  // The pointer leads into the FakeImage that made this root and holds no reference to it, so the
  // image must outlive any use of the root.
  explicit FakeRoot(ImageState* state) : state_(state) {}
  UNEXPECTED(get_Name, BSTR*)
  UNEXPECTED(get_FullPath, BSTR*)
  UNEXPECTED(get_CreationTime, DATE*)
  UNEXPECTED(put_CreationTime, DATE)
  UNEXPECTED(get_LastAccessedTime, DATE*)
  UNEXPECTED(put_LastAccessedTime, DATE)
  UNEXPECTED(get_LastModifiedTime, DATE*)
  UNEXPECTED(put_LastModifiedTime, DATE)
  UNEXPECTED(get_IsHidden, VARIANT_BOOL*)
  UNEXPECTED(put_IsHidden, VARIANT_BOOL)
  UNEXPECTED(FileSystemName, FsiFileSystems, BSTR*)
  UNEXPECTED(FileSystemPath, FsiFileSystems, BSTR*)
  UNEXPECTED(get__NewEnum, IEnumVARIANT**)
  UNEXPECTED(get_Item, BSTR, IFsiItem**)
  UNEXPECTED(get_Count, LONG*)
  UNEXPECTED(get_EnumFsiItems, IEnumFsiItems**)
  UNEXPECTED(AddDirectory, BSTR)
  UNEXPECTED(AddFile, BSTR, IStream*)
  HRESULT STDMETHODCALLTYPE AddTree(BSTR source, VARIANT_BOOL includeBase) override {
    Log(L"AddTree " + std::wstring(source ? source : L"") + L" includeBase=" + (includeBase ? L"true" : L"false"));
    if (HRESULT hr = Step(L"AddTree"); FAILED(hr)) return hr;
    DWORD attributes = GetFileAttributesW(source);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it needs its own
    // test. A missing path and a plain file both end in the same error.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    // Only the path is noted here; the files are read in CreateResultImage, so changes made to the
    // folder in between appear in the image. A further AddTree replaces the path instead of adding
    // to it.
    state_->source = source;
    // VARIANT_TRUE is -1, so the value is compared with VARIANT_FALSE and not with 1.
    state_->includeBase = includeBase != VARIANT_FALSE;
    state_->added = true;
    return S_OK;
  }
  UNEXPECTED(Add, IFsiItem*)
  UNEXPECTED(Remove, BSTR)
  UNEXPECTED(RemoveTree, BSTR)

 private:
  ImageState* state_;
};

class FakeImage : public Dispatch<IFileSystemImage> {
 protected:
  void* Find(REFIID riid) override {
    return IsEqualIID(riid, IID_IFileSystemImage) ? static_cast<IFileSystemImage*>(this) : nullptr;
  }

 public:
  HRESULT STDMETHODCALLTYPE get_Root(IFsiDirectoryItem** value) override {
    if (HRESULT hr = Step(L"get_Root"); FAILED(hr)) return hr;
    *value = new FakeRoot(&state_);
    // Each call makes a new root, but all of them fill the same state_. The list keeps the
    // reference from new, and the AddRef below adds the one the caller has to release.
    roots_.push_back(*value);
    (*value)->AddRef();
    return S_OK;
  }
  // Releases the list's references; the callers' references are separate.
  ~FakeImage() override {
    for (IFsiDirectoryItem* root : roots_) root->Release();
  }
  UNEXPECTED(get_SessionStartBlock, LONG*)
  UNEXPECTED(put_SessionStartBlock, LONG)
  UNEXPECTED(get_FreeMediaBlocks, LONG*)
  HRESULT STDMETHODCALLTYPE put_FreeMediaBlocks(LONG value) override {
    // Logged but not enforced: the listing may grow beyond this number of blocks.
    Log(L"FreeMediaBlocks " + std::to_wstring(value));
    return Step(L"put_FreeMediaBlocks");
  }
  UNEXPECTED(SetMaxMediaBlocksFromDevice, IDiscRecorder2*)
  UNEXPECTED(get_UsedBlocks, LONG*)
  UNEXPECTED(get_VolumeName, BSTR*)
  UNEXPECTED(put_VolumeName, BSTR)
  UNEXPECTED(get_ImportedVolumeName, BSTR*)
  UNEXPECTED(get_BootImageOptions, IBootOptions**)
  UNEXPECTED(put_BootImageOptions, IBootOptions*)
  UNEXPECTED(get_FileCount, LONG*)
  UNEXPECTED(get_DirectoryCount, LONG*)
  UNEXPECTED(get_WorkingDirectory, BSTR*)
  UNEXPECTED(put_WorkingDirectory, BSTR)
  UNEXPECTED(get_ChangePoint, LONG*)
  UNEXPECTED(get_StrictFileSystemCompliance, VARIANT_BOOL*)
  UNEXPECTED(put_StrictFileSystemCompliance, VARIANT_BOOL)
  UNEXPECTED(get_UseRestrictedCharacterSet, VARIANT_BOOL*)
  UNEXPECTED(put_UseRestrictedCharacterSet, VARIANT_BOOL)
  UNEXPECTED(get_FileSystemsToCreate, FsiFileSystems*)
  HRESULT STDMETHODCALLTYPE put_FileSystemsToCreate(FsiFileSystems value) override {
    Log(L"FileSystemsToCreate " + std::to_wstring(int(value)));
    return Step(L"put_FileSystemsToCreate");
  }
  UNEXPECTED(get_FileSystemsSupported, FsiFileSystems*)
  UNEXPECTED(put_UDFRevision, LONG)
  UNEXPECTED(get_UDFRevision, LONG*)
  UNEXPECTED(get_UDFRevisionsSupported, SAFEARRAY**)
  UNEXPECTED(ChooseImageDefaults, IDiscRecorder2*)
  UNEXPECTED(ChooseImageDefaultsForMediaType, IMAPI_MEDIA_PHYSICAL_TYPE)
  UNEXPECTED(put_ISO9660InterchangeLevel, LONG)
  UNEXPECTED(get_ISO9660InterchangeLevel, LONG*)
  UNEXPECTED(get_ISO9660InterchangeLevelsSupported, SAFEARRAY**)
  HRESULT STDMETHODCALLTYPE CreateResultImage(IFileSystemImageResult** value) override {
    if (HRESULT hr = Step(L"CreateResultImage"); FAILED(hr)) return hr;
    std::string bytes;
    // Without a successful AddTree the listing stays empty and the call still succeeds.
    if (state_.added) {
      std::string prefix;
      if (state_.includeBase) {
        // Takes the last name of the path: "C:\data\Music" gives "Music". Without a separator
        // find_last_of returns npos, which wraps to 0 and keeps the whole text.
        std::wstring base = state_.source.substr(state_.source.find_last_of(L"\\/") + 1);
        bytes += "D " + Utf8(base) + "\n";
        // With the base included, the listing begins with "D Music" and a file a.txt appears as
        // "Music/a.txt"; without it the same file is just "a.txt".
        prefix = Utf8(base) + "/";
      }
      AddEntries(state_.source, prefix, bytes);
    }
    *value = new FakeResult(std::move(bytes));
    Log(L"CreateResultImage");
    return S_OK;
  }
  UNEXPECTED(Exists, BSTR, FsiItemType*)
  UNEXPECTED(CalculateDiscIdentifier, BSTR*)
  UNEXPECTED(IdentifyFileSystemsOnDisc, IDiscRecorder2*, FsiFileSystems*)
  UNEXPECTED(GetDefaultFileSystemForImport, FsiFileSystems, FsiFileSystems*)
  UNEXPECTED(ImportFileSystem, FsiFileSystems*)
  UNEXPECTED(ImportSpecificFileSystem, FsiFileSystems)
  UNEXPECTED(RollbackToChangePoint, LONG)
  UNEXPECTED(LockInChangePoint)
  UNEXPECTED(CreateDirectoryItem, BSTR, IFsiDirectoryItem**)
  UNEXPECTED(CreateFileItem, BSTR, IFsiFileItem**)
  UNEXPECTED(get_VolumeNameUDF, BSTR*)
  UNEXPECTED(get_VolumeNameJoliet, BSTR*)
  UNEXPECTED(get_VolumeNameISO9660, BSTR*)
  UNEXPECTED(get_StageFiles, VARIANT_BOOL*)
  UNEXPECTED(put_StageFiles, VARIANT_BOOL)
  UNEXPECTED(get_MultisessionInterfaces, SAFEARRAY**)
  UNEXPECTED(put_MultisessionInterfaces, SAFEARRAY*)

 private:
  ImageState state_;
  std::vector<IFsiDirectoryItem*> roots_;
};

// ---- The older interface -----------------------------------------------------------

// IUnknown of an interface that is not dual.
template <class I>
class Unknown : public RefCounted<I> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_) ? static_cast<I*>(this) : nullptr;
    if (!*object) return E_NOINTERFACE;
    this->AddRef();
    return S_OK;
  }

 protected:
  explicit Unknown(const IID& iid) : iid_(iid) {}

 private:
  IID iid_;
};

class FakeOldRecorder : public Unknown<IDiscRecorder> {
 public:
  // The index is the position in the enumeration and is what FakeOldMaster logs when the recorder
  // is chosen.
  explicit FakeOldRecorder(int index) : Unknown(IID_IDiscRecorder), index_(index) {}
  int index() const { return index_; }
  UNEXPECTED(Init, byte*, ULONG, ULONG)
  UNEXPECTED(GetRecorderGUID, byte*, ULONG, ULONG*)
  HRESULT STDMETHODCALLTYPE GetRecorderType(long* type) override {
    if (HRESULT hr = Step(L"GetRecorderType"); FAILED(hr)) return hr;
    *type = ConfigNumber(L"old_recorder_type", RECORDER_CDR);
    return S_OK;
  }
  UNEXPECTED(GetDisplayNames, BSTR*, BSTR*, BSTR*)
  UNEXPECTED(GetBasePnPID, BSTR*)
  UNEXPECTED(GetPath, BSTR*)
  UNEXPECTED(GetRecorderProperties, IPropertyStorage**)
  UNEXPECTED(SetRecorderProperties, IPropertyStorage*)
  UNEXPECTED(GetRecorderState, ULONG*)
  UNEXPECTED(OpenExclusive)
  UNEXPECTED(QueryMediaType, long*, long*)
  UNEXPECTED(QueryMediaInfo, byte*, byte*, ULONG*, ULONG*, ULONG*)
  UNEXPECTED(Eject)
  UNEXPECTED(Erase, boolean)
  UNEXPECTED(Close)

 private:
  int index_;
};

class FakeOldRecorders : public Unknown<IEnumDiscRecorders> {
 public:
  FakeOldRecorders() : Unknown(IID_IEnumDiscRecorders) {}
  // Hands out up to count recorders, each with one reference the caller must release. With
  // old_recorders=1 and count 1, the first call returns one recorder and S_OK, the second none and
  // S_FALSE; a count of 2 gives one recorder and S_FALSE at once.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IDiscRecorder** recorders, ULONG* fetched) override {
    ULONG n = 0;
    while (n < count && next_ < ConfigNumber(L"old_recorders", 1)) recorders[n++] = new FakeOldRecorder(next_++);
    // The number fetched is optional for the caller, so the pointer may be null.
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  UNEXPECTED(Skip, ULONG)
  UNEXPECTED(Reset)
  UNEXPECTED(Clone, IEnumDiscRecorders**)

 private:
  // Position of the next recorder. It only moves forward, since Reset is among the unexpected
  // calls; a new pass needs a new enumerator from EnumDiscRecorders.
  int next_ = 0;
};

class FakeJoliet : public Unknown<IJolietDiscMaster> {
 public:
  FakeJoliet() : Unknown(IID_IJolietDiscMaster) {}
  UNEXPECTED(GetTotalDataBlocks, long*)
  UNEXPECTED(GetUsedDataBlocks, long*)
  UNEXPECTED(GetDataBlockSize, long*)
  HRESULT STDMETHODCALLTYPE AddData(IStorage* storage, long overwrite) override {
    // The contents of the storage are not read. The log shows merely whether one was passed and
    // with which overwrite value.
    Log(std::wstring(L"AddData ") + (storage ? L"storage" : L"null") + L" overwrite=" + std::to_wstring(overwrite));
    return Step(L"AddData");
  }
  UNEXPECTED(GetJolietProperties, IPropertyStorage**)
  UNEXPECTED(SetJolietProperties, IPropertyStorage*)
};

// Stands for the older interface's master object. The program gets the Joliet format and the
// recorders from it, and RecordDisc reports progress to the connected events object; no image file
// is written on this path.
class FakeOldMaster : public Unknown<IDiscMaster> {
 public:
  FakeOldMaster() : Unknown(IID_IDiscMaster) {}
  ~FakeOldMaster() override {
    if (events_) events_->Release();
  }
  HRESULT STDMETHODCALLTYPE Open() override {
    Log(L"Open");
    return Step(L"Open");
  }
  UNEXPECTED(EnumDiscMasterFormats, IEnumDiscMasterFormats**)
  UNEXPECTED(GetActiveDiscMasterFormat, LPIID)
  HRESULT STDMETHODCALLTYPE SetActiveDiscMasterFormat(REFIID riid, void** format) override {
    *format = nullptr;
    // Another format is logged like a call that is not imitated and returns E_NOTIMPL, with the
    // output pointer already set to null.
    if (!IsEqualIID(riid, IID_IJolietDiscMaster)) return Unexpected("SetActiveDiscMasterFormat (not Joliet)");
    Log(L"SetActiveDiscMasterFormat Joliet");
    if (HRESULT hr = Step(L"SetActiveDiscMasterFormat"); FAILED(hr)) return hr;
    *format = static_cast<IJolietDiscMaster*>(new FakeJoliet);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumDiscRecorders(IEnumDiscRecorders** recorders) override {
    if (HRESULT hr = Step(L"EnumDiscRecorders"); FAILED(hr)) return hr;
    *recorders = new FakeOldRecorders;
    return S_OK;
  }
  UNEXPECTED(GetActiveDiscRecorder, IDiscRecorder**)
  HRESULT STDMETHODCALLTYPE SetActiveDiscRecorder(IDiscRecorder* recorder) override {
    // The cast requires a recorder that came from FakeOldRecorders, as index is not part of
    // IDiscRecorder. The recorder is logged but not kept, so no reference is taken.
    Log(L"SetActiveDiscRecorder " + std::to_wstring(static_cast<FakeOldRecorder*>(recorder)->index()));
    return Step(L"SetActiveDiscRecorder");
  }
  UNEXPECTED(ClearFormatContent)
  HRESULT STDMETHODCALLTYPE ProgressAdvise(IDiscMasterProgressEvents* events, UINT_PTR* cookie) override {
    Log(L"ProgressAdvise");
    if (HRESULT hr = Step(L"ProgressAdvise"); FAILED(hr)) return hr;
    // The pointer is kept until ProgressUnadvise or the destructor, so it needs a reference of its
    // own. A configured failure returns before this and leaves nothing connected.
    events->AddRef();
    events_ = events;
    *cookie = 5;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProgressUnadvise(UINT_PTR cookie) override {
    Log(L"ProgressUnadvise " + std::to_wstring(cookie));
    // Accepts only the cookie given by ProgressAdvise, and only while events are connected.
    if (cookie != 5 || !events_) return E_INVALIDARG;
    events_->Release();
    events_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RecordDisc(boolean simulate, boolean eject) override {
    Log(L"RecordDisc simulate=" + std::to_wstring(int(simulate)) + L" eject=" + std::to_wstring(int(eject)));
    // A single progress call, 1 of 2 blocks, shows that the events object is reachable. Its result
    // is logged but does not affect the recording, and it comes before any configured failure.
    if (events_) Log(L"NotifyBlockProgress " + Hex(events_->NotifyBlockProgress(1, 2)));
    return Step(L"RecordDisc");
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    Log(L"Close");
    return Step(L"Close");
  }

 private:
  IDiscMasterProgressEvents* events_ = nullptr;
};

// ---- Class factory ------------------------------------------------------------------

class Factory : public Unknown<IClassFactory> {
 public:
  explicit Factory(const CLSID& clsid) : Unknown(IID_IClassFactory), clsid_(clsid) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* made = nullptr;
    if (IsEqualCLSID(clsid_, CLSID_MsftDiscMaster2)) {
      made = new FakeDiscMaster;
    } else if (IsEqualCLSID(clsid_, CLSID_MsftDiscRecorder2)) {
      made = static_cast<IDiscRecorder2*>(new FakeRecorder);
    } else if (IsEqualCLSID(clsid_, CLSID_MsftDiscFormat2Data)) {
      // CreateFormat is no interface method but a key for this spot: fail_CreateFormat makes
      // creating the data writer itself fail.
      if (HRESULT hr = Step(L"CreateFormat"); FAILED(hr)) return hr;
      // FakeFormat reaches IUnknown through three bases, so the cast must name one of them for the
      // conversion to be unambiguous.
      made = static_cast<IDiscFormat2Data*>(new FakeFormat);
    } else if (IsEqualCLSID(clsid_, CLSID_MsftFileSystemImage)) {
      made = new FakeImage;
    } else if (IsEqualCLSID(clsid_, CLSID_MSDiscMasterObj)) {
      made = new FakeOldMaster;
    } else {
      return CLASS_E_CLASSNOTAVAILABLE;
    }
    // The new object starts with one reference and QueryInterface adds the caller's. Releasing the
    // first leaves the caller as sole owner, or deletes the object if it lacks the interface asked
    // for.
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
  }
  // Keeps no lock count; whether the DLL may be unloaded depends on the live objects alone.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  CLSID clsid_;
};

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  *object = nullptr;
  // An unknown class is refused here, before a factory exists. The list has to match the one in
  // Factory::CreateInstance: a class added to just one of them cannot be created.
  if (!IsEqualCLSID(clsid, CLSID_MsftDiscMaster2) && !IsEqualCLSID(clsid, CLSID_MsftDiscRecorder2) &&
      !IsEqualCLSID(clsid, CLSID_MsftDiscFormat2Data) && !IsEqualCLSID(clsid, CLSID_MsftFileSystemImage) &&
      !IsEqualCLSID(clsid, CLSID_MSDiscMasterObj)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  Factory* factory = new Factory(clsid);
  HRESULT hr = factory->QueryInterface(riid, object);
  // Same pattern as in CreateInstance: the factory survives only through the reference
  // QueryInterface gave the caller.
  factory->Release();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
