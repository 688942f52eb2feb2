// The disc-mastering interfaces Discscribe talks to, declared from their
// published documentation (the toolchain's headers carry none of them):
//   - Image Mastering API version 2 (imapi2.dll): disc master, recorder,
//     data writer with its events, and the file-system image (imapi2fs);
//   - the older Image Mastering API (CD recorders only).
// Method order is the published interface order: a vtable slot out of place
// would call the wrong method on a real system, so every interface is declared
// whole, IDispatch slots included, even where only a few methods are used.
#pragma once

#include <ole2.h>
#include <objidl.h>
#include <oaidl.h>
#include <ocidl.h>
#include <propidl.h>

// ---- Identifiers -----------------------------------------------------------

inline constexpr CLSID CLSID_MsftDiscMaster2 = {0x2735412E, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
// An object made from this class stands for no drive until InitializeDiscRecorder has been given a
// recorder's unique id.
inline constexpr CLSID CLSID_MsftDiscRecorder2 = {0x2735412D, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
inline constexpr CLSID CLSID_MsftDiscFormat2Data = {0x2735412A, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
// Belongs to imapi2fs and so to another family of ids than the three above; its interfaces below
// share the same tail.
inline constexpr CLSID CLSID_MsftFileSystemImage = {0x2C941FC5, 0x975B, 0x59BE, {0xA9, 0x60, 0x9A, 0x2A, 0x26, 0x28, 0x53, 0xA5}};
// The older API's object. Creating it fails on a Windows that no longer carries that API, so the
// result has to be checked.
inline constexpr CLSID CLSID_MSDiscMasterObj = {0x520CCA63, 0x51A5, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};

inline constexpr IID IID_IDiscMaster2 = {0x27354130, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
inline constexpr IID IID_IDiscRecorder2 = {0x27354133, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
inline constexpr IID IID_IWriteEngine2EventArgs = {0x27354136, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
// The second group is 8F64 here and 9F64 in the next id, where the neighbours have 7F64. These are
// the real values: evened out, QueryInterface would answer E_NOINTERFACE.
inline constexpr IID IID_IDiscFormat2 = {0x27354152, 0x8F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
inline constexpr IID IID_IDiscFormat2Data = {0x27354153, 0x9F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
// Used twice: to find the connection point on the data writer, and by the sink, whose
// QueryInterface has to accept it.
inline constexpr IID IID_DDiscFormat2DataEvents = {0x2735413C, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
// The progress argument of an event arrives as a plain IDispatch; asking it for this id gives
// access to the sector counts and times.
inline constexpr IID IID_IDiscFormat2DataEventArgs = {0x2735413D, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
inline constexpr IID IID_IFileSystemImageResult = {0x2C941FD8, 0x975B, 0x59BE, {0xA9, 0x60, 0x9A, 0x2A, 0x26, 0x28, 0x53, 0xA5}};
inline constexpr IID IID_IFsiItem = {0x2C941FD9, 0x975B, 0x59BE, {0xA9, 0x60, 0x9A, 0x2A, 0x26, 0x28, 0x53, 0xA5}};
inline constexpr IID IID_IFsiDirectoryItem = {0x2C941FDC, 0x975B, 0x59BE, {0xA9, 0x60, 0x9A, 0x2A, 0x26, 0x28, 0x53, 0xA5}};
inline constexpr IID IID_IFileSystemImage = {0x2C941FE1, 0x975B, 0x59BE, {0xA9, 0x60, 0x9A, 0x2A, 0x26, 0x28, 0x53, 0xA5}};

inline constexpr IID IID_IDiscMaster = {0x520CCA62, 0x51A5, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};
inline constexpr IID IID_IDiscRecorder = {0x85AC9776, 0xCA88, 0x4CF2, {0x89, 0x4E, 0x09, 0x59, 0x8C, 0x07, 0x8A, 0x41}};
inline constexpr IID IID_IEnumDiscRecorders = {0x9B1921E1, 0x54AC, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};
inline constexpr IID IID_IEnumDiscMasterFormats = {0xDDF445E1, 0x54BA, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};
// Also serves as a format id: passed to SetActiveDiscMasterFormat it selects Joliet data discs and
// gets this interface back.
inline constexpr IID IID_IJolietDiscMaster = {0xE3BC42CE, 0x4E5C, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};
inline constexpr IID IID_IDiscMasterProgressEvents = {0xEC9E51C1, 0x4E5D, 0x11D3, {0x91, 0x44, 0x00, 0x10, 0x4B, 0xA1, 0x1C, 0x5E}};

// The dispatch id of DDiscFormat2DataEvents::Update.
constexpr DISPID DISPID_DDISCFORMAT2DATAEVENTS_UPDATE = 0x200;

// ---- Values ----------------------------------------------------------------

typedef enum IMAPI_MEDIA_PHYSICAL_TYPE {
  // The numbers come from the system through get_CurrentPhysicalMediaType, so they are fixed and
  // must not be renumbered.
  IMAPI_MEDIA_TYPE_UNKNOWN = 0,
  IMAPI_MEDIA_TYPE_CDROM = 1,
  IMAPI_MEDIA_TYPE_CDR = 2,
  IMAPI_MEDIA_TYPE_CDRW = 3,
  IMAPI_MEDIA_TYPE_DVDROM = 4,
  IMAPI_MEDIA_TYPE_DVDRAM = 5,
  IMAPI_MEDIA_TYPE_DVDPLUSR = 6,
  IMAPI_MEDIA_TYPE_DVDPLUSRW = 7,
  IMAPI_MEDIA_TYPE_DVDPLUSR_DUALLAYER = 8,
  IMAPI_MEDIA_TYPE_DVDDASHR = 9,
  IMAPI_MEDIA_TYPE_DVDDASHRW = 10,
  IMAPI_MEDIA_TYPE_DVDDASHR_DUALLAYER = 11,
  // The system can report numbers above this one, for example for Blu-ray discs, so code that
  // switches on the type needs a default case.
  IMAPI_MEDIA_TYPE_DISK = 12,
} IMAPI_MEDIA_PHYSICAL_TYPE;

typedef enum IMAPI_MEDIA_WRITE_PROTECT_STATE {
  // These are bits that can be combined, so test them with & and not with ==. For example, 0x4002
  // is a read-only medium that its cartridge protects as well; 0 means no protection.
  IMAPI_WRITEPROTECTED_UNTIL_POWERDOWN = 0x1,
  IMAPI_WRITEPROTECTED_BY_CARTRIDGE = 0x2,
  IMAPI_WRITEPROTECTED_BY_MEDIA_SPECIFIC_REASON = 0x4,
  IMAPI_WRITEPROTECTED_BY_SOFTWARE_WRITE_PROTECT = 0x8,
  IMAPI_WRITEPROTECTED_BY_DISC_CONTROL_BLOCK = 0x10,
  IMAPI_WRITEPROTECTED_READ_ONLY_MEDIA = 0x4000,
} IMAPI_MEDIA_WRITE_PROTECT_STATE;

typedef enum IMAPI_FORMAT2_DATA_MEDIA_STATE {
  IMAPI_FORMAT2_DATA_MEDIA_STATE_UNKNOWN = 0,
  // One bit of a set as well: a status of 0x6 still has the blank bit, while a comparison with ==
  // would miss it.
  IMAPI_FORMAT2_DATA_MEDIA_STATE_BLANK = 0x2,
} IMAPI_FORMAT2_DATA_MEDIA_STATE;

typedef enum IMAPI_FORMAT2_DATA_WRITE_ACTION {
  // The values are stages and not bits. A burn moves through them in rising order but may pass
  // over some, such as formatting on a write-once disc.
  IMAPI_FORMAT2_DATA_WRITE_ACTION_VALIDATING_MEDIA = 0,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_FORMATTING_MEDIA = 1,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_INITIALIZING_HARDWARE = 2,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_CALIBRATING_POWER = 3,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_WRITING_DATA = 4,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_FINALIZATION = 5,
  IMAPI_FORMAT2_DATA_WRITE_ACTION_COMPLETED = 6,
} IMAPI_FORMAT2_DATA_WRITE_ACTION;

typedef enum FsiFileSystems {
  FsiFileSystemNone = 0,
  // Bits to be combined: ISO 9660 with Joliet is 1 | 2 = 3, and with UDF 7. In C++ the result of |
  // is an int, so it must be cast back to FsiFileSystems before it is passed on.
  FsiFileSystemISO9660 = 1,
  FsiFileSystemJoliet = 2,
  FsiFileSystemUDF = 4,
  FsiFileSystemUnknown = 0x40000000,
} FsiFileSystems;

typedef enum FsiItemType {
  // Exists answers with this value, so a missing path is an ordinary result to be looked for here
  // and not in the HRESULT.
  FsiItemNotFound = 0,
  FsiItemDirectory = 1,
  FsiItemFile = 2,
} FsiItemType;

// The drive is getting ready; ask again later.
constexpr HRESULT E_IMAPI_RECORDER_MEDIA_BECOMING_READY = HRESULT(0xC0AA0205);

// Recorder kinds of the older interface.
constexpr long RECORDER_CDR = 1;
// GetRecorderType fills a plain long with one of these two kinds.
constexpr long RECORDER_CDRW = 2;

// ---- Image Mastering API version 2 -----------------------------------------

struct IDiscRecorder2;
struct IFileSystemImageResult;
struct IFsiDirectoryItem;
// This type and the three after it are named but not defined here. A pointer to an incomplete type
// is enough to keep a slot's signature, but a call through one, even Release, would not compile.
struct IFsiFileItem;
struct IEnumFsiItems;
struct IProgressItems;
struct IBootOptions;

struct IDiscMaster2 : public IDispatch {
  // IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so this is slot 7 and get_Item is slot 8.
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IEnumVARIANT** ppunk) = 0;
  // The index counts from 0 to get_Count minus 1. The text is a recorder's unique id, and the
  // caller frees it with SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE get_Item(LONG index, BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* value) = 0;
  // VARIANT_TRUE is -1 and not 1, so compare with VARIANT_FALSE. The call can succeed and still
  // answer that the environment is not supported.
  virtual HRESULT STDMETHODCALLTYPE get_IsSupportedEnvironment(VARIANT_BOOL* value) = 0;
};

struct IDiscRecorder2 : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE EjectMedia() = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseTray() = 0;
  // Must be paired with ReleaseExclusiveAccess on every path, or other programs stay locked out of
  // the drive. The name given here is what they read from get_ExclusiveAccessOwner.
  virtual HRESULT STDMETHODCALLTYPE AcquireExclusiveAccess(VARIANT_BOOL force, BSTR clientName) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseExclusiveAccess() = 0;
  // Stops the notices of a changed disc, so that nothing reacts to the medium in the middle of a
  // job; EnableMcn has to follow it.
  virtual HRESULT STDMETHODCALLTYPE DisableMcn() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableMcn() = 0;
  // Takes the id that IDiscMaster2::get_Item returned and binds the object to that drive, so it
  // comes before the other calls.
  virtual HRESULT STDMETHODCALLTYPE InitializeDiscRecorder(BSTR recorderUniqueId) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ActiveDiscRecorder(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VendorId(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProductId(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProductRevision(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VolumeName(BSTR* value) = 0;
  // The caller owns the returned array and releases it with SafeArrayDestroy, as with the other
  // SAFEARRAY results below.
  virtual HRESULT STDMETHODCALLTYPE get_VolumePathNames(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DeviceCanLoadMedia(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LegacyDeviceNumber(LONG* legacyDeviceNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedFeaturePages(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentFeaturePages(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedProfiles(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProfiles(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedModePages(SAFEARRAY** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExclusiveAccessOwner(BSTR* value) = 0;
};

struct IWriteEngine2EventArgs : public IDispatch {
  // Progress is (last written - start) / count: with start 1000, count 4000 and last written 2000
  // it is 1000 / 4000, or 25 percent. A count of 0 must be caught before dividing.
  virtual HRESULT STDMETHODCALLTYPE get_StartLba(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SectorCount(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastReadLba(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastWrittenLba(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalSystemBuffer(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UsedSystemBuffer(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FreeSystemBuffer(LONG* value) = 0;
};

struct IDiscFormat2 : public IDispatch {
  // Two answers have to be checked, here and in the next method: the HRESULT says whether the
  // question could be asked, the value whether the answer is yes.
  virtual HRESULT STDMETHODCALLTYPE IsRecorderSupported(IDiscRecorder2* recorder, VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsCurrentMediaSupported(IDiscRecorder2* recorder, VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaPhysicallyBlank(VARIANT_BOOL* value) = 0;
  // A guess from the disc's content, meant for rewritable media that can be empty for practical
  // purposes without being physically blank.
  virtual HRESULT STDMETHODCALLTYPE get_MediaHeuristicallyBlank(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedMediaTypes(SAFEARRAY** value) = 0;
};

struct IDiscFormat2Data : public IDiscFormat2 {
  // Comes first: the media questions and Write below refer to the recorder set here. The base
  // interface has five methods in slots 7 to 11, so this one is slot 12.
  virtual HRESULT STDMETHODCALLTYPE put_Recorder(IDiscRecorder2* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Recorder(IDiscRecorder2** value) = 0;
  // The sense is negative: VARIANT_TRUE turns the underrun protection off.
  virtual HRESULT STDMETHODCALLTYPE put_BufferUnderrunFreeDisabled(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BufferUnderrunFreeDisabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PostgapAlreadyInImage(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PostgapAlreadyInImage(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentMediaStatus(IMAPI_FORMAT2_DATA_MEDIA_STATE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WriteProtectStatus(IMAPI_MEDIA_WRITE_PROTECT_STATE* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalSectorsOnMedia(LONG* value) = 0;
  // Counted in sectors of 2048 bytes on data discs, so 1000 free sectors hold 2,048,000 bytes.
  // Multiply in 64 bits, since a DVD holds more than a LONG can count in bytes.
  virtual HRESULT STDMETHODCALLTYPE get_FreeSectorsOnMedia(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NextWritableAddress(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StartAddressOfPreviousSession(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastWrittenAddressOfPreviousSession(LONG* value) = 0;
  // VARIANT_TRUE closes the disc with this write, after which no further session can be added.
  virtual HRESULT STDMETHODCALLTYPE put_ForceMediaToBeClosed(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ForceMediaToBeClosed(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DisableConsumerDvdCompatibilityMode(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DisableConsumerDvdCompatibilityMode(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentPhysicalMediaType(IMAPI_MEDIA_PHYSICAL_TYPE* value) = 0;
  // Set before Write, which takes the drive under this name.
  virtual HRESULT STDMETHODCALLTYPE put_ClientName(BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ClientName(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestedWriteSpeed(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RequestedRotationTypeIsPureCAV(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentWriteSpeed(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentRotationTypeIsPureCAV(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedWriteSpeeds(SAFEARRAY** supportedSpeeds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedWriteSpeedDescriptors(SAFEARRAY** supportedSpeedDescriptors) = 0;
  // VARIANT_TRUE lets a write start over on rewritable media that hold data, and that data is then
  // lost.
  virtual HRESULT STDMETHODCALLTYPE put_ForceOverwrite(VARIANT_BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ForceOverwrite(VARIANT_BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MultisessionInterfaces(SAFEARRAY** value) = 0;
  // Does not return until the burn has ended. Progress therefore arrives as events during the
  // call, and CancelWrite has to come from an event handler or from another thread.
  virtual HRESULT STDMETHODCALLTYPE Write(IStream* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelWrite() = 0;
  // The speed is in sectors per second: 1x on a CD is 75, so 16x is 1200. A value of -1 asks for
  // the fastest speed the medium supports.
  virtual HRESULT STDMETHODCALLTYPE SetWriteSpeed(LONG requestedSectorsPerSecond, VARIANT_BOOL rotationTypeIsPureCAV) = 0;
};

// Event source interface (dispinterface): the sink is reached through Invoke
// with DISPID_DDISCFORMAT2DATAEVENTS_UPDATE and the arguments (object, progress).
struct DDiscFormat2DataEvents : public IDispatch {
  // Invoke receives its arguments in reverse order, so rgvarg[0] is progress and rgvarg[1] is
  // object.
  virtual HRESULT STDMETHODCALLTYPE Update(IDispatch* object, IDispatch* progress) = 0;
};

struct IDiscFormat2DataEventArgs : public IWriteEngine2EventArgs {
  // The seven inherited getters take slots 7 to 13, so this is slot 14. The times are in seconds.
  virtual HRESULT STDMETHODCALLTYPE get_ElapsedTime(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RemainingTime(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TotalTime(LONG* value) = 0;
  // Read this before the sector counts, which describe progress while the action is WRITING_DATA.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAction(IMAPI_FORMAT2_DATA_WRITE_ACTION* value) = 0;
};

// ---- File-system image (imapi2fs) ------------------------------------------

struct IFileSystemImageResult : public IDispatch {
  // This stream is what IDiscFormat2Data::Write takes. It comes with a reference that the caller
  // releases.
  virtual HRESULT STDMETHODCALLTYPE get_ImageStream(IStream** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProgressItems(IProgressItems** pVal) = 0;
  // The image size in bytes is this times get_BlockSize. With 2048-byte blocks, 1,048,576 blocks
  // already make 2^31 and overflow a LONG, so widen before multiplying.
  virtual HRESULT STDMETHODCALLTYPE get_TotalBlocks(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BlockSize(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DiscId(BSTR* pVal) = 0;
};

struct IFsiItem : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FullPath(BSTR* pVal) = 0;
  // A DATE is a double counting days from 30 December 1899, with the time of day as the fraction:
  // 1.5 is noon on the 31st.
  virtual HRESULT STDMETHODCALLTYPE get_CreationTime(DATE* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CreationTime(DATE newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastAccessedTime(DATE* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_LastAccessedTime(DATE newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastModifiedTime(DATE* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_LastModifiedTime(DATE newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsHidden(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsHidden(VARIANT_BOOL newVal) = 0;
  // The name can differ between file systems, since ISO 9660 allows fewer characters than Joliet
  // or UDF; hence the file system as a parameter.
  virtual HRESULT STDMETHODCALLTYPE FileSystemName(FsiFileSystems fileSystem, BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE FileSystemPath(FsiFileSystems fileSystem, BSTR* pVal) = 0;
};

struct IFsiDirectoryItem : public IFsiItem {
  // IFsiItem adds twelve methods in slots 7 to 18, so the directory's own start at slot 19.
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IEnumVARIANT** newEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(BSTR path, IFsiItem** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EnumFsiItems(IEnumFsiItems** newEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDirectory(BSTR path) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFile(BSTR path, IStream* fileData) = 0;
  // For a folder Album holding a.jpg, VARIANT_TRUE puts Album\a.jpg into the image and
  // VARIANT_FALSE puts a.jpg there directly.
  virtual HRESULT STDMETHODCALLTYPE AddTree(BSTR sourceDirectory, VARIANT_BOOL includeBaseDirectory) = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(IFsiItem* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(BSTR path) = 0;
  // Takes a directory together with its content, whereas Remove is for a file or an empty
  // directory.
  virtual HRESULT STDMETHODCALLTYPE RemoveTree(BSTR path) = 0;
};

struct IFileSystemImage : public IDispatch {
  // Files are added through this directory. Choose the media defaults and file systems first, then
  // fill the root, and call CreateResultImage last.
  virtual HRESULT STDMETHODCALLTYPE get_Root(IFsiDirectoryItem** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SessionStartBlock(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SessionStartBlock(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FreeMediaBlocks(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FreeMediaBlocks(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaxMediaBlocksFromDevice(IDiscRecorder2* discRecorder) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UsedBlocks(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VolumeName(BSTR* pVal) = 0;
  // One name for several file systems with different length limits; what became of it in each can
  // be read back from the three get_VolumeName methods further down.
  virtual HRESULT STDMETHODCALLTYPE put_VolumeName(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ImportedVolumeName(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BootImageOptions(IBootOptions** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BootImageOptions(IBootOptions* newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FileCount(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DirectoryCount(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WorkingDirectory(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WorkingDirectory(BSTR newVal) = 0;
  // Marks a state of the image. RollbackToChangePoint returns to it, and LockInChangePoint makes
  // the changes so far permanent.
  virtual HRESULT STDMETHODCALLTYPE get_ChangePoint(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StrictFileSystemCompliance(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_StrictFileSystemCompliance(VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UseRestrictedCharacterSet(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UseRestrictedCharacterSet(VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FileSystemsToCreate(FsiFileSystems* pVal) = 0;
  // Takes FsiFileSystems bits combined. Joliet builds on ISO 9660, so the two go together as 3.
  virtual HRESULT STDMETHODCALLTYPE put_FileSystemsToCreate(FsiFileSystems newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FileSystemsSupported(FsiFileSystems* pVal) = 0;
  // Here and at the interchange level below the setter comes before the getter, unlike in the
  // pairs above. Sorting them alike would swap two slots.
  virtual HRESULT STDMETHODCALLTYPE put_UDFRevision(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UDFRevision(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UDFRevisionsSupported(SAFEARRAY** pVal) = 0;
  // Sets the image up for the disc in this recorder, so the disc must be in the drive by then.
  virtual HRESULT STDMETHODCALLTYPE ChooseImageDefaults(IDiscRecorder2* discRecorder) = 0;
  virtual HRESULT STDMETHODCALLTYPE ChooseImageDefaultsForMediaType(IMAPI_MEDIA_PHYSICAL_TYPE value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ISO9660InterchangeLevel(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ISO9660InterchangeLevel(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ISO9660InterchangeLevelsSupported(SAFEARRAY** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateResultImage(IFileSystemImageResult** resultStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Exists(BSTR fullPath, FsiItemType* itemType) = 0;
  virtual HRESULT STDMETHODCALLTYPE CalculateDiscIdentifier(BSTR* discIdentifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE IdentifyFileSystemsOnDisc(IDiscRecorder2* discRecorder, FsiFileSystems* fileSystems) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefaultFileSystemForImport(FsiFileSystems fileSystems, FsiFileSystems* importDefault) = 0;
  // Brings in the files of the previous session, so put_MultisessionInterfaces must have been
  // called before it.
  virtual HRESULT STDMETHODCALLTYPE ImportFileSystem(FsiFileSystems* importedFileSystem) = 0;
  virtual HRESULT STDMETHODCALLTYPE ImportSpecificFileSystem(FsiFileSystems fileSystemToUse) = 0;
  virtual HRESULT STDMETHODCALLTYPE RollbackToChangePoint(LONG changePoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockInChangePoint() = 0;
  // The new item belongs to no directory yet; IFsiDirectoryItem::Add puts it into the tree.
  virtual HRESULT STDMETHODCALLTYPE CreateDirectoryItem(BSTR name, IFsiDirectoryItem** newItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFileItem(BSTR name, IFsiFileItem** newItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VolumeNameUDF(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VolumeNameJoliet(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VolumeNameISO9660(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StageFiles(VARIANT_BOOL* pVal) = 0;
  // With staging off, the source files are read while the image stream is read, so they must stay
  // in place and unchanged until the burn is over.
  virtual HRESULT STDMETHODCALLTYPE put_StageFiles(VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MultisessionInterfaces(SAFEARRAY** pVal) = 0;
  // Takes the array that IDiscFormat2Data::get_MultisessionInterfaces returns.
  virtual HRESULT STDMETHODCALLTYPE put_MultisessionInterfaces(SAFEARRAY* newVal) = 0;
};

// ---- The older Image Mastering API -----------------------------------------

struct IDiscRecorder : public IUnknown {
  // This interface derives from IUnknown alone, so its own methods start at slot 3 and not at 7.
  virtual HRESULT STDMETHODCALLTYPE Init(byte* pbyUniqueID, ULONG nulIDSize, ULONG nulDriveNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRecorderGUID(byte* pbyUniqueID, ULONG ulBufferSize, ULONG* pulReturnSizeRequired) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRecorderType(long* fTypeCode) = 0;
  // Three separate strings, each to be freed by the caller.
  virtual HRESULT STDMETHODCALLTYPE GetDisplayNames(BSTR* pbstrVendorID, BSTR* pbstrProductID, BSTR* pbstrRevision) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBasePnPID(BSTR* pbstrBasePnPID) = 0;
  // A device path of the form \Device\CdRom0 and not a drive letter, so it has to be mapped before
  // it is compared with one.
  virtual HRESULT STDMETHODCALLTYPE GetPath(BSTR* pbstrPath) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRecorderProperties(IPropertyStorage** ppPropStg) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRecorderProperties(IPropertyStorage* pPropStg) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRecorderState(ULONG* pulDevStateFlags) = 0;
  // Has to succeed before the media queries, Eject and Erase, and is ended by Close. While it is
  // held, other programs cannot use the drive.
  virtual HRESULT STDMETHODCALLTYPE OpenExclusive() = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryMediaType(long* fMediaType, long* fMediaFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryMediaInfo(byte* pbSessions, byte* pbLastTrack, ULONG* ulStartAddress,
                                                   ULONG* ulNextWritable, ULONG* ulFreeBlocks) = 0;
  virtual HRESULT STDMETHODCALLTYPE Eject() = 0;
  // This boolean is a single unsigned byte, neither a four-byte BOOL nor a VARIANT_BOOL with its
  // -1.
  virtual HRESULT STDMETHODCALLTYPE Erase(boolean bFullErase) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

struct IEnumDiscRecorders : public IUnknown {
  // The end of the list is reported as S_FALSE, which SUCCEEDED accepts, so a loop must compare
  // with S_OK. A recorder received here has to be released.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cRecorders, IDiscRecorder** ppRecorder, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cRecorders) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumDiscRecorders** ppEnum) = 0;
};

struct IEnumDiscMasterFormats : public IUnknown {
  // Gives ids and not interface pointers, so there is nothing to release per entry.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG cFormats, LPIID lpiidFormatID, ULONG* pcFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cFormats) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumDiscMasterFormats** ppEnum) = 0;
};

struct IJolietDiscMaster : public IUnknown {
  // Free room is this minus the used blocks, times the block size: (1000 - 400) x 2048 is
  // 1,228,800 bytes.
  virtual HRESULT STDMETHODCALLTYPE GetTotalDataBlocks(long* pnBlocks) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUsedDataBlocks(long* pnBlocks) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataBlockSize(long* pnBlockBytes) = 0;
  // The storage stands for the disc's root: its sub-storages become folders and its streams files.
  // A nonzero lFileOverwrite replaces files of the same name staged earlier.
  virtual HRESULT STDMETHODCALLTYPE AddData(IStorage* pStorage, long lFileOverwrite) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetJolietProperties(IPropertyStorage** ppPropStg) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetJolietProperties(IPropertyStorage* pPropStg) = 0;
};

struct IDiscMasterProgressEvents : public IUnknown {
  // Unlike the interfaces above, this one is implemented by the program and called by the system.
  // The answer is one byte, so writing a four-byte BOOL through the pointer would overrun it.
  virtual HRESULT STDMETHODCALLTYPE QueryCancel(boolean* pbCancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyPnPActivity() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyAddProgress(long nCompletedSteps, long nTotalSteps) = 0;
  // A percentage is nCompleted x 100 / nTotal, so 300 of 1200 is 25; a total of 0 must be caught
  // first.
  virtual HRESULT STDMETHODCALLTYPE NotifyBlockProgress(long nCompleted, long nTotal) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyTrackProgress(long nCurrentTrack, long nTotalTracks) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyPreparingBurn(long nEstimatedSeconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyClosingDisc(long nEstimatedSeconds) = 0;
  // The outcome of the burn is in status; that the call arrives does not mean success.
  virtual HRESULT STDMETHODCALLTYPE NotifyBurnComplete(HRESULT status) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyEraseComplete(HRESULT status) = 0;
};

struct IDiscMaster : public IUnknown {
  // Comes before the other calls on this object, and Close ends the session.
  virtual HRESULT STDMETHODCALLTYPE Open() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDiscMasterFormats(IEnumDiscMasterFormats** ppEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActiveDiscMasterFormat(LPIID lpiid) = 0;
  // Choose the format before listing recorders, because EnumDiscRecorders gives those that support
  // the active format.
  virtual HRESULT STDMETHODCALLTYPE SetActiveDiscMasterFormat(REFIID riid, void** ppUnk) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDiscRecorders(IEnumDiscRecorders** ppEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActiveDiscRecorder(IDiscRecorder** ppRecorder) = 0;
  // Staged data is meant for a particular recorder and its disc, so select it before asking for
  // block counts or adding data.
  virtual HRESULT STDMETHODCALLTYPE SetActiveDiscRecorder(IDiscRecorder* pRecorder) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearFormatContent() = 0;
  // Keep the cookie, since ProgressUnadvise needs it, and unadvise before the sink goes away.
  virtual HRESULT STDMETHODCALLTYPE ProgressAdvise(IDiscMasterProgressEvents* pEvents, UINT_PTR* pvCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProgressUnadvise(UINT_PTR vCookie) = 0;
  // Burns what AddData has staged. With bSimulate set the drive goes through the motions without
  // writing to the disc.
  virtual HRESULT STDMETHODCALLTYPE RecordDisc(boolean bSimulate, boolean bEjectAfterBurn) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
