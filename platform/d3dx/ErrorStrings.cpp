// The result-code table behind DXGetErrorString9A / DXGetErrorDescription9A.
// Several DirectInput codes share their value with a generic code; a value
// has one entry, named after the code the layer means by it most often, and
// its description names the others.
#include "dxerr9.h"

#include <cstdint>

namespace {

// Turns an HRESULT into a fixed name or a short description. Both exported functions pass the code
// to findEntry(), which walks ERROR_TABLE for an exact match, and then return one text field of
// the entry or a fallback string. The table is constant and nothing is allocated or stored between
// calls, so no set-up is needed and the returned pointers stay valid for the life of the program.
struct ErrorEntry {
    // Unsigned so that failure codes, whose top bit is set, can be written as plain hex literals;
    // for a signed 32-bit field, 0x8876086C inside braces would be a narrowing conversion and
    // would not compile.
    uint32_t code;
    // Points at a string literal, so callers who receive it must neither modify nor free it.
    const char* name;
    // Also a literal. Where other codes share the value, their names stand in brackets here, since
    // the name field has room for one: the text for code 1 lists DI_NOTATTACHED among others.
    const char* description;
};

// Grouped by API, not sorted by value: 0x8000FFFF stands before 0x8000000A, so a binary search
// would miss codes. Each value may appear only once, because the first match wins and a second
// entry with the same value would never be reached. A further name for a listed value belongs in
// the description of the existing entry, as DIERR_GENERIC does under E_FAIL. Success codes are
// listed too, so presence in the table does not mean failure.
constexpr ErrorEntry ERROR_TABLE[] = {
    // Generic COM results.
    {0x00000000u, "S_OK", "The call succeeded."},
    {0x00000001u, "S_FALSE",
     "The call succeeded with a qualified result (DI_BUFFEROVERFLOW, DI_NOTATTACHED, DI_PROPNOEFFECT)."},
    {0x80004001u, "E_NOTIMPL", "The function is not implemented (DIERR_UNSUPPORTED)."},
    {0x80004002u, "E_NOINTERFACE", "The requested interface is not supported (DIERR_NOINTERFACE)."},
    {0x80004003u, "E_POINTER", "An invalid pointer was passed."},
    {0x80004004u, "E_ABORT", "The operation was aborted."},
    {0x80004005u, "E_FAIL", "An unspecified failure occurred (DIERR_GENERIC)."},
    {0x8000FFFFu, "E_UNEXPECTED", "A catastrophic failure occurred."},
    {0x8000000Au, "E_PENDING", "The data is not yet available."},
    {0x80070005u, "E_ACCESSDENIED",
     "Access was denied (DIERR_OTHERAPPHASPRIO, DIERR_READONLY, DIERR_HANDLEEXISTS)."},
    {0x80070006u, "E_HANDLE", "An invalid handle was passed."},
    {0x8007000Eu, "E_OUTOFMEMORY", "Not enough memory to complete the call (DIERR_OUTOFMEMORY)."},
    {0x80070057u, "E_INVALIDARG", "An invalid parameter was passed (DIERR_INVALIDPARAM)."},

    // Direct3D 9.
    {0x0876086Fu, "D3DOK_NOAUTOGEN",
     "The format cannot generate mip-maps automatically; the call succeeded."},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "Not enough display memory to complete the call."},
    {0x8876021Cu, "D3DERR_WASSTILLDRAWING", "The device is still drawing with the resource."},
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT",
     "The texture's pixel format is not supported for this operation."},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION", "The device does not support the colour operation."},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG", "The device does not support the colour argument."},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION", "The device does not support the alpha operation."},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG", "The device does not support the alpha argument."},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS",
     "The texture stages ask for more operations than the device supports."},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER", "The current texture filters cannot be used together."},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE", "The device does not support the texture factor value."},
    {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE", "The current render states cannot be used together."},
    {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the texture filter."},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The current textures cannot be used together."},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR", "The display driver reported an internal error."},
    {0x88760866u, "D3DERR_NOTFOUND", "The requested item was not found."},
    {0x88760867u, "D3DERR_MOREDATA", "There is more data than the buffer can hold."},
    {0x88760868u, "D3DERR_DEVICELOST", "The device is lost and cannot be reset yet."},
    {0x88760869u, "D3DERR_DEVICENOTRESET", "The device is lost and can be reset now."},
    {0x8876086Au, "D3DERR_NOTAVAILABLE", "The device does not support the queried technique or format."},
    {0x8876086Bu, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {0x8876086Cu, "D3DERR_INVALIDCALL", "The call is invalid, e.g. a parameter has a bad value."},
    {0x8876086Du, "D3DERR_DRIVERINVALIDCALL", "The driver rejected the call."},

    // D3DX.
    {0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {0x88760B55u, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {0x88760B56u, "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimisation technique."},
    {0x88760B57u, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {0x88760B58u, "D3DXERR_TOOMANYINFLUENCES", "Too many influences were given."},
    {0x88760B59u, "D3DXERR_INVALIDDATA",
     "The data is invalid: malformed, truncated or of an unsupported kind."},
    {0x88760B5Au, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    {0x88760B5Bu, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    {0x88760B5Cu, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be removed."},

    // DirectInput 8 success codes beyond S_OK / S_FALSE.
    {0x00000002u, "DI_POLLEDDEVICE", "The device is a polled device; the call succeeded."},
    {0x00000003u, "DI_DOWNLOADSKIPPED", "The effect was not downloaded; the call succeeded."},
    {0x00000004u, "DI_EFFECTRESTARTED", "The effect was stopped and restarted; the call succeeded."},
    {0x00000008u, "DI_TRUNCATED", "The parameters were truncated to the device's range; the call succeeded."},
    {0x0000000Bu, "DI_SETTINGSNOTSAVED", "The settings could not be saved; the call succeeded."},
    {0x0000000Cu, "DI_TRUNCATEDANDRESTARTED",
     "The parameters were truncated and the effect restarted; the call succeeded."},

    // DirectInput 8 failures.
    {0x80070002u, "DIERR_NOTFOUND", "The device or object was not found (DIERR_OBJECTNOTFOUND)."},
    {0x8007000Cu, "DIERR_NOTACQUIRED", "The device is not acquired."},
    {0x80070015u, "DIERR_NOTINITIALIZED", "The object has not been initialised."},
    {0x8007001Eu, "DIERR_INPUTLOST", "Access to the device was lost; it must be acquired again."},
    {0x80070077u, "DIERR_BADDRIVERVER", "The device's driver version is not supported."},
    {0x800700AAu, "DIERR_ACQUIRED", "The call is not allowed while the device is acquired."},
    {0x8007047Eu, "DIERR_OLDDIRECTINPUTVERSION", "The application needs a newer DirectInput version."},
    {0x80070481u, "DIERR_BETADIRECTINPUTVERSION",
     "The application was written for a prerelease DirectInput version."},
    {0x800704DFu, "DIERR_ALREADYINITIALIZED", "The object is already initialised."},
    {0x80040110u, "DIERR_NOAGGREGATION", "The object does not support aggregation."},
    {0x80040154u, "DIERR_DEVICENOTREG", "The device or device instance is not registered."},
    {0x80040200u, "DIERR_INSUFFICIENTPRIVS", "The call needs privileges the application does not have."},
    {0x80040201u, "DIERR_DEVICEFULL", "The device is full."},
    {0x80040202u, "DIERR_MOREDATA", "Not all the requested data fitted the buffer."},
    {0x80040203u, "DIERR_NOTDOWNLOADED", "The effect is not downloaded."},
    {0x80040204u, "DIERR_HASEFFECTS", "The device still has effects."},
    {0x80040205u, "DIERR_NOTEXCLUSIVEACQUIRED", "The call needs the device acquired in exclusive mode."},
    {0x80040206u, "DIERR_INCOMPLETEEFFECT", "The effect lacks parameters it needs."},
    {0x80040207u, "DIERR_NOTBUFFERED", "The device is not buffered; set a buffer size first."},
    {0x80040208u, "DIERR_EFFECTPLAYING", "The parameters cannot be changed while the effect plays."},
    {0x80040209u, "DIERR_UNPLUGGED", "The device is unplugged."},
    {0x8004020Au, "DIERR_REPORTFULL", "More information was asked for than the device can report."},
    {0x8004020Bu, "DIERR_MAPFILEFAIL", "A mapping file could not be read or written."},
};

// Compares all 32 bits and does not fall back to a range or facility, so 0x88760B5D, one past the
// last D3DX entry, gives null although its neighbours are known.
const ErrorEntry* findEntry(HRESULT hr) {
    // HRESULT is signed: 0x8876086C arrives as -2005530516. The cast restores the unsigned bit
    // pattern that the table holds.
    const uint32_t code = static_cast<uint32_t>(hr);
    // The walk depends on no order. The reference matters: it makes &e the address of the table
    // entry itself, where a loop copy would leave the caller with a dangling pointer.
    for (const ErrorEntry& e : ERROR_TABLE)
        if (e.code == code)
            return &e;
    // Null means an unlisted code; both callers test for it before reading a field.
    return nullptr;
}

} // namespace

// The result is never null, so it can go straight into a formatted message. A shared value gives
// the name of its single entry: DIERR_READONLY, 0x80070005, comes back as E_ACCESSDENIED.
const char* WINAPI DXGetErrorString9A(HRESULT hr) {
    const ErrorEntry* e = findEntry(hr);
    return e ? e->name : "Unknown";
}

// Uses the same lookup as DXGetErrorString9A(), so the two agree on which codes are known. The
// fallback text does not contain the code; a caller who wants the number must print hr as well.
const char* WINAPI DXGetErrorDescription9A(HRESULT hr) {
    const ErrorEntry* e = findEntry(hr);
    return e ? e->description : "Unknown error.";
}
